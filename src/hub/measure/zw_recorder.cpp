/*
 * Collects tagged clock marks in a list and works out durations only when printing. A step's time
 * is the difference between its mark and the one before, shown under the later mark's tag, so the
 * constructor's mark serves as the starting point. The recording condition is read again on each
 * Record and Print.
 */
#include "hub/measure/zw_recorder.h"

#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/scene/frame_loop.h"
#include "hub/util/zw_utils.h"

namespace Yarlo {

bool ZWRecorder::recording() {
    return !Engine::Application::isPlaying() || showExpendTime;
}

ZWRecorder::ZWRecorder(std::string name)
    : name_(std::move(name)) {
    Record();
}

void ZWRecorder::Record(const std::optional<std::string>& tag) {
    if (!recording()) return;
    std::string t = tag.value_or("");
    // The signed cast keeps an empty list from wrapping: the constructor's mark becomes "index-1",
    // and an untagged Record right after it "index0".
    if (t.empty()) t = "index" + std::to_string(static_cast<long long>(items_.size()) - 1);
    items_.push_back({std::move(t), ZWUtils::Tick()});
}

std::int32_t ZWRecorder::total() const noexcept {
    if (items_.size() < 2) return 0;
    return items_.back().tick - items_.front().tick;
}

std::string ZWRecorder::Duration(std::int32_t value) const {
    // The unit follows the total, not the value, so one line never mixes units: with a total of
    // 1500 ms, a 40 ms step prints in seconds as 0.04.
    if (total() < 1000) return Engine::Format("{0} ms", value);
    return Engine::Format("{0} s", static_cast<float>(value) / 1000.0f);
}

void ZWRecorder::EndsWithPrint(const std::optional<std::string>& lastTag, bool showAsError,
                               std::int32_t minMSToShow, std::int32_t minMSToRecord) {
    Record(lastTag);
    Print(showAsError, minMSToShow, minMSToRecord);
}

void ZWRecorder::Print(bool showAsError, std::int32_t minMSToShow, std::int32_t minMSToRecord) {
    // With fewer than two marks the total is 0, so a positive minMSToShow returns here silently,
    // before the error below.
    if (!recording() || total() < minMSToShow) return;
    if (items_.size() < 2) {
        Engine::Log::Error("暂无统计！");
        return;
    }
    auto write = [showAsError](const std::string& line) {
        if (showAsError)
            Engine::Log::Error(line);
        else
            Engine::Log::Plain(line);
    };
    std::string detail;
    for (std::size_t i = 1; i < items_.size(); ++i) {
        // The separator comes before the length test, so a skipped step still leaves one.
        if (!detail.empty()) detail += ", ";
        const std::int32_t d = items_[i].tick - items_[i - 1].tick;
        if (d < minMSToRecord) continue;
        std::string step = items_[i].tag + " : " + Duration(d);
        if (showEveryline)
            write(step);
        else
            detail += step;
    }
    const std::string namePart = name_.empty() ? "" : "(" + name_ + ")";
    std::string summary = "耗时统计" + namePart + "，总耗时：" + Duration(total());
    if (!showEveryline) summary += "，细节耗时：" + detail;
    write(summary);
}

} // namespace Yarlo
