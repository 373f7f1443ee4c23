// ZWRecorder: times the steps of a flow for the hub's scripts. Each Record puts a mark with the
// real-time clock (ZWUtils.Tick, milliseconds); Print writes the total from the first mark to the
// last and the time of each step, to the log.
//
//     ZWRecorder.showExpendTime = true;
//     const r = new ZWRecorder("login");
//     ... r.Record("socket"); ... r.EndsWithPrint("done");
//     // 耗时统计(login)，总耗时：45 ms，细节耗时：socket : 40 ms, done : 5 ms
//
// Recording is off in the running game unless showExpendTime is set: then Record and Print do
// nothing. Durations are in ms while the total is below 1000 ms, else in s (also for the steps).
// The marks live with the recorder. Main thread only.
#pragma once
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Yarlo {

/// One mark: its tag and the clock in milliseconds.
struct SCRIPT(JS) TimeStatisticItem {
    std::string tag;
    std::int32_t tick = 0;
};

class SCRIPT(JS) ZWRecorder final : public Engine::Object {
public:
    /// Records in the running game too.
    static inline bool showExpendTime = false;
    /// Writes each step on a line of its own.
    static inline bool showEveryline = false;

    /// Keeps the name and puts a first mark without a tag.
    explicit ZWRecorder(std::string name = "");

    /// A mark now; an empty tag is named "index" and the number of marks held minus 1.
    void Record(const std::optional<std::string>& tag = std::nullopt);
    /// Records lastTag, then prints.
    void EndsWithPrint(const std::optional<std::string>& lastTag = std::nullopt, bool showAsError = false,
                       std::int32_t minMSToShow = 0, std::int32_t minMSToRecord = 0);
    /// Writes the summary when the total is at least minMSToShow; steps shorter than
    /// minMSToRecord are left out.
    void Print(bool showAsError = false, std::int32_t minMSToShow = 0, std::int32_t minMSToRecord = 0);

    /// Milliseconds from the first mark to the last; 0 with fewer than two.
    PROPERTY std::int32_t total() const noexcept;
    PROPERTY const std::vector<TimeStatisticItem>& _items() const noexcept { return items_; }
    PROPERTY const std::string& _name() const noexcept { return name_; }

    /// Whether marks are taken and printed now.
    PROPERTY static bool recording();

private:
    std::string Duration(std::int32_t value) const;
    std::vector<TimeStatisticItem> items_;
    std::string name_;
};

} // namespace Yarlo
