// ZWTASDK: the hub's event tracker. Start-up steps, HTTP traffic and error lines of the log
// become tracking records, uploaded one form POST each, in order, to the analytics collector.
//
//     ZWTASDK::Instance()->Init(true);            // built-in settings by server type
//     ZWTASDK::Instance()->EventString("init", "start");
//
// The collectors' base addresses are the app's settings "hub.ta.collector" and
// "hub.ta.overseasCollector" (records go to their "/sync_data"), empty by default: with none set,
// records are dropped without a request or an error line. The app ids are the settings "hub.ta.appIdTw",
// "hub.ta.appIdCn" and "hub.ta.appIdOther". App ids are never logged. A component on the kept object
// "ZWTASDK"; the upload is a sequence on it. Main thread only.
#pragma once
#include "engine/base/callback.h"
#include "engine/base/log.h"
#include "engine/reflect/annotations.h"
#include "engine/reflect/value.h"
#include "engine/scene/component.h"
#include "engine/scene/sequence.h"

#include <deque>
#include <map>
#include <optional>
#include <string>

class SCRIPT(JS) TA_EVENT {
public:
    static inline const std::string INIT = "init";
    static inline const std::string UNLOAD = "unload";
    static inline const std::string HTTP = "http";
    static inline const std::string UNITY_ERROR = "unity_error";
};

/// A small property holder that renders itself as JSON.
class SCRIPT(JS) TADicData final : public Engine::Object {
public:
    explicit TADicData(std::map<std::string, Engine::Value> dic)
        : dic_(std::move(dic)) {}
    std::string ToJson() const;

private:
    std::map<std::string, Engine::Value> dic_;
};

class SCRIPT(JS) ZWTASDK final : public Engine::Component {
public:
    PROPERTY static Engine::Ref<ZWTASDK> Instance();

    /// useLocal: the built-in settings by server type; else the server configuration's.
    void Init(bool useLocal);
    /// Records an event with the parameter {"value": strValue}; never throws.
    void EventString(const std::string& eventName, const std::optional<std::string>& strValue);
    void Login(const std::string& accountId);
    void Logout();
    void CloseErrorReceive();
    PROPERTY static std::string DeviceIdentifier();
    PROPERTY static std::string DeviceModel();
    PROPERTY static std::string SystemVersion();

    static inline bool isOpenErrorReceive = false;
    static inline bool isLintenerOpen = false;
    static inline std::string account_id;
    static inline bool isOpenTA = true;
    static inline std::string ip;

    /// Where records go; empty drops them. The app id is kept out of scripts and logs.
    NOSCRIPT static std::string RequestUrl() { return requestUrl; }
    /// Records waiting or being sent.
    NOSCRIPT std::size_t Pending() const { return sendQueue.size() + (lockIEnumerator ? 1 : 0); }
    /// The compact JSON with every character outside printable ASCII as \uXXXX.
    NOSCRIPT static std::string AsciiJson(const std::string& json);
    NOSCRIPT static std::string ReplaceSpecialCharsForJson(std::string originS, int remainLength);

    std::string TypeName() const override { return "ZWTASDK"; }

private:
    void EventJson(const std::string& eventName,
                   const std::vector<std::pair<std::string, std::string>>& params);
    void OpenErrorReceive();
    void ReceivedMsg(const std::string& logString, const std::string& stackTrace, Engine::LogLevel type);
    static Engine::Sequence Upload(Engine::Ref<ZWTASDK> self);

    static inline std::string appId;
    static inline std::string requestUrl;
    std::deque<std::string> sendQueue;
    bool lockIEnumerator = false;
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> hook_;
};
