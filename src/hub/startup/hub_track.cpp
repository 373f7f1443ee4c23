#include "hub/startup/hub_track.h"

#include "engine/base/json.h"
#include "hub/sdk/zw_tasdk.h"

namespace Yarlo {

void TrackInit(const std::string& text) {
    try {
        ZWTASDK::Instance()->EventString(TA_EVENT::INIT, text);
    } catch (const std::exception&) {
        // Tracking never stops the start road.
    }
}

namespace {

Engine::Json Masked(const Engine::Json& j) {
    if (j.IsObject()) {
        Engine::Json out = Engine::Json::Object();
        for (const auto& [key, value] : j.Members())
            out.Set(key, key == "ta_appid" ? Engine::Json("***") : Masked(value));
        return out;
    }
    if (j.IsArray()) {
        Engine::Json out = Engine::Json::Array();
        for (const auto& e : j.Elements()) out.Push(Masked(e));
        return out;
    }
    return j;
}

} // namespace

std::string MaskSecrets(std::string_view text) {
    try {
        return Masked(Engine::Json::Parse(text)).Dump();
    } catch (const std::exception&) {
    }
    std::string out(text);
    for (std::size_t at = out.find("ta_appid"); at != std::string::npos; at = out.find("ta_appid", at + 8)) {
        const auto colon = out.find(':', at);
        if (colon == std::string::npos) break;
        const auto open = out.find('"', colon);
        if (open == std::string::npos) break;
        const auto close = out.find('"', open + 1);
        if (close == std::string::npos) break;
        out.replace(open + 1, close - open - 1, "***");
    }
    return out;
}

} // namespace Yarlo
