/*
 * Forwards the scripts' voice requests to the current VoiceService and turns its completions into
 * JSON for the script callbacks. A request returns the service's code at once, while a finished
 * operation comes back later through Update, which polls the service, and OnCompletion, which logs
 * it and picks the callback by kind. Init has to come first, since it both starts the service and
 * subscribes OnCompletion. The shared state is static: the callbacks the scripts set and the flag
 * that keeps the subscription single.
 */
#include "net/sdk/gme_sdk_helper.h"

#include "core/log/debug_helper.h"
#include "engine/base/format.h"
#include "engine/base/json.h"
#include "engine/base/number.h"
#include "engine/platform/services/voice_service.h"

namespace Game {

using Engine::VoiceCompletion;
using Engine::VoiceService;
using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;

namespace {

// {"code": n, then the texts in order}.
std::string Json(int code, std::initializer_list<std::pair<const char*, const std::string*>> texts) {
    // The texts come as pointers to the completion's own strings, so they need to live only until
    // Dump has built the result.
    Engine::Json j = Engine::Json::Object();
    j.Set("code", code);
    for (const auto& [name, text] : texts) j.Set(name, *text);
    return j.Dump();
}

} // namespace

// The handler is subscribed whatever code the service returns, so a script that calls Init again
// after a failure does not subscribe twice. The code is kept in a local so that it can be returned
// after that step.
std::int32_t GMESDKHelper::Init(std::string sdkAppID, std::string userId) {
    const int code = VoiceService::Current().Init(sdkAppID, userId);
    RegisterCallBack();
    return code;
}
std::int32_t GMESDKHelper::StartRecording(std::string recordPath) {
    return VoiceService::Current().StartRecording(recordPath);
}
std::int32_t GMESDKHelper::StartRecordingWithStreamingRecognition(std::string recordPath,
                                                                  std::string speechLanguage) {
    return VoiceService::Current().StartRecordingWithStreamingRecognition(recordPath, speechLanguage);
}
std::int32_t GMESDKHelper::StopRecording() {
    return VoiceService::Current().StopRecording();
}
std::int32_t GMESDKHelper::CancelRecording() {
    return VoiceService::Current().CancelRecording();
}
std::int32_t GMESDKHelper::PlayRecordedFile(std::string filePath) {
    return VoiceService::Current().PlayRecordedFile(filePath);
}
// The request names the message by file ID, but the JSON of its completion carries filePath and
// result and no file ID.
std::int32_t GMESDKHelper::SpeechToText(std::string fileID) {
    return VoiceService::Current().SpeechToText(fileID);
}
std::int32_t GMESDKHelper::UploadRecordedFile(std::string filePath) {
    return VoiceService::Current().UploadRecordedFile(filePath);
}

// The flag is static and is never cleared. Without it, each further Init would add OnCompletion
// once more, and one completion would then be logged and delivered several times.
void GMESDKHelper::RegisterCallBack() {
    if (_isRegisterCallBack) return;
    _isRegisterCallBack = true;
    VoiceService::Current().completed.Add(&GMESDKHelper::OnCompletion);
}

std::optional<Engine::Bytes> GMESDKHelper::GenAuthBuffer(std::string sdkAppID, std::string roomID,
                                                         std::string userID, std::string key) {
    // Parsed before the service is touched, so a malformed app ID throws with nothing generated or
    // applied.
    const int appId = Engine::ParseInt(sdkAppID);
    VoiceService& voice = VoiceService::Current();
    std::optional<Engine::Bytes> buffer = voice.GenAuthBuffer(appId, roomID, userID, key);
    // An empty result is not an error for the caller to catch: it is logged and returned as none,
    // and whatever buffer the service had before is not replaced from here.
    if (buffer) {
        voice.ApplyAuthBuffer(*buffer);
        DebugHelper::LogWarning("ApplyPTTAuthbuffer success", DebugTypeEnum::Base);
    } else {
        DebugHelper::LogWarning("get ptt token failed", DebugTypeEnum::Base);
    }
    return buffer;
}

// Needs a call every frame. Without it no completion reaches OnCompletion, and the scripts'
// callbacks stay silent although requests were accepted.
void GMESDKHelper::Update() {
    VoiceService::Current().Poll();
}
void GMESDKHelper::Pause() {
    VoiceService::Current().Pause();
}
void GMESDKHelper::Resume() {
    VoiceService::Current().Resume();
}

// Runs inside Update, on the caller's thread. Failed operations take the same path as successful
// ones: code is passed on without being tested, so the script has to look at it before using the
// other fields. The log line is written before the callback runs and so is there even if the
// script fails.
void GMESDKHelper::OnCompletion(const VoiceCompletion& c) {
    using K = VoiceCompletion::Kind;
    auto info = [](const std::string& line) { DebugHelper::LogInfo(line, DebugTypeEnum::Base); };
    // There is no default branch, so a kind not listed here is neither logged nor delivered. A new
    // kind needs a case here and a callback in the header.
    switch (c.kind) {
    case K::StreamingSpeech:
        info(Engine::Format("OnStreamingSpeechComplete:{0},{1},{2},{3}", c.code, c.fileId, c.filePath,
                            c.result));
        // The JSON names are what the scripts index by, and their spelling is uneven: "fileid" is
        // all lower case, "filePath" is not. Renaming one breaks the scripts without any error
        // here.
        Action_OnStreamingSpeechComplete(
            Json(c.code, {{"fileid", &c.fileId}, {"filePath", &c.filePath}, {"result", &c.result}}));
        break;
    case K::RecordFile:
        // For example, code 0 and path a.dat log "OnRecordFileComplete:0,a.dat" and deliver
        // {"code":0,"filePath":"a.dat"}.
        info(Engine::Format("OnRecordFileComplete:{0},{1}", c.code, c.filePath));
        Action_OnRecordFileComplete(Json(c.code, {{"filePath", &c.filePath}}));
        break;
    case K::UploadFile:
        info(Engine::Format("OnUploadFileComplete:{0},{1},{2}", c.code, c.filePath, c.fileId));
        Action_OnUploadFileComplete(Json(c.code, {{"fileid", &c.fileId}, {"filePath", &c.filePath}}));
        break;
    case K::DownloadFile:
        info(Engine::Format("OnDownloadFileComplete:{0},{1},{2}", c.code, c.filePath, c.fileId));
        Action_OnDownloadFileComplete(Json(c.code, {{"fileid", &c.fileId}, {"filePath", &c.filePath}}));
        break;
    case K::DownloadFileAudit:
        info(Engine::Format("OnDownloadFileComplete:{0},{1},{2},{3}", c.code, c.filePath, c.fileId,
                            c.auditResult));
        // Audited results have a callback of their own with the extra auditResult field; the plain
        // download callback is not called for them.
        Action_OnDownloadFileAuditComplete(Json(
            c.code, {{"fileid", &c.fileId}, {"filePath", &c.filePath}, {"auditResult", &c.auditResult}}));
        break;
    case K::PlayFile:
        info(Engine::Format("OnPlayFileComplete:{0},{1}", c.code, c.filePath));
        Action_OnPlayFileComplete(Json(c.code, {{"filePath", &c.filePath}}));
        break;
    case K::SpeechToText:
        info(Engine::Format("OnSpeechToTextComplete:{0},{1},{2}", c.code, c.filePath, c.result));
        Action_OnSpeechToTextComplete(Json(c.code, {{"filePath", &c.filePath}, {"result", &c.result}}));
        break;
    case K::SpeechToTextAudit:
        info(Engine::Format("OnSpeechToTextComplete:{0},{1},{2},{3}", c.code, c.filePath, c.result,
                            c.auditResult));
        Action_OnSpeechToTextAuditComplete(Json(
            c.code, {{"filePath", &c.filePath}, {"result", &c.result}, {"auditResult", &c.auditResult}}));
        break;
    }
}

} // namespace Game
