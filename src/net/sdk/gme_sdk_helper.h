// GMESDKHelper: push-to-talk voice messages for the Lua scripts, through the voice-chat service:
// record to a file (with live speech recognition if asked), upload, download and play, and turn
// a message into text.
//
//     local V = Native.Game.GMESDKHelper
//     V.Action_OnRecordFileComplete = function(json) ... end   -- {"code":0,"filePath":"..."}
//     V.Init(appId, userId)
//     V.StartRecording(path) ... V.StopRecording()
//     V.Update()                                                -- once per frame
//
// Operations return the service's result code unchanged. Completions arrive only inside Update,
// each as one information line and a compact JSON text ("code" a number, the rest texts) to the
// script callback that is set. The handlers are subscribed once, by the first Init, and stay.
// Main thread only.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/reflect/annotations.h"

#include <optional>
#include <string>

namespace Engine {
struct VoiceCompletion;
}

namespace Game {

struct SCRIPT(Lua) GMESDKHelper {
    using JsonCallback = Engine::Callback<void(std::string json)>;

    /// For the scripts; nothing here reads it.
    static inline bool Support = true;
    static inline JsonCallback Action_OnRecordFileComplete;
    static inline JsonCallback Action_OnUploadFileComplete;
    static inline JsonCallback Action_OnDownloadFileComplete;
    static inline JsonCallback Action_OnPlayFileComplete;
    static inline JsonCallback Action_OnSpeechToTextComplete;
    static inline JsonCallback Action_OnStreamingSpeechComplete;
    static inline JsonCallback Action_OnDownloadFileAuditComplete;
    static inline JsonCallback Action_OnSpeechToTextAuditComplete;

    /// Starts the service for the app and user, then subscribes the handlers; the service's code.
    static std::int32_t Init(std::string sdkAppID, std::string userId);
    static std::int32_t StartRecording(std::string recordPath);
    static std::int32_t StartRecordingWithStreamingRecognition(std::string recordPath,
                                                               std::string speechLanguage);
    static std::int32_t StopRecording();
    static std::int32_t CancelRecording();
    static std::int32_t PlayRecordedFile(std::string filePath);
    static std::int32_t SpeechToText(std::string fileID);
    static std::int32_t UploadRecordedFile(std::string filePath);
    /// Subscribes the completion handlers, the first time only.
    static void RegisterCallBack();
    /// The authentication buffer for (app, room, user) signed with key, applied to the service;
    /// none when the service gives none. sdkAppID must be a decimal number (FormatException).
    /// The key is not kept.
    static std::optional<Engine::Bytes> GenAuthBuffer(std::string sdkAppID, std::string roomID,
                                                      std::string userID, std::string key);
    /// Polls the service: due completions arrive here.
    static void Update();
    static void Pause();
    static void Resume();

private:
    static void OnCompletion(const Engine::VoiceCompletion& c);
    static inline bool _isRegisterCallBack = false;
};

} // namespace Game
