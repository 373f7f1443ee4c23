// VoiceService: push-to-talk voice messages of a voice-chat service: record to a file (with live
// speech recognition if asked), upload, play, and turn an uploaded message into text.
//
// Operations answer the service's result code at once (0: started); their results come later as
// completions, and only from inside Poll(), which the game calls once per frame on the main
// thread.
//
//     auto& voice = VoiceService::Current();
//     voice.completed.Add([](const VoiceCompletion& c) { ... });
//     voice.Init(appId, userId);
//     voice.StartRecording(path);  ...  voice.StopRecording();
//     voice.Poll();                          // the record completion arrives here
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/callback.h"
#include "engine/platform/services/stand_in.h"

#include <deque>
#include <map>
#include <optional>
#include <string>

namespace Engine {

struct VoiceCompletion {
    enum class Kind {
        StreamingSpeech,   ///< filePath, fileId, result (the recognised text)
        RecordFile,        ///< filePath
        UploadFile,        ///< filePath, fileId
        DownloadFile,      ///< filePath, fileId
        DownloadFileAudit, ///< filePath, fileId, auditResult
        PlayFile,          ///< filePath
        SpeechToText,      ///< filePath (the file id converted), result
        SpeechToTextAudit, ///< filePath, result, auditResult
    };
    Kind kind = Kind::RecordFile;
    int code = 0; ///< the service's result; 0 is success
    std::string filePath, fileId, result, auditResult;
};

class VoiceService {
public:
    virtual ~VoiceService() = default;
    virtual int Init(const std::string& appId, const std::string& userId) = 0;
    virtual int StartRecording(const std::string& path) = 0;
    virtual int StartRecordingWithStreamingRecognition(const std::string& path,
                                                       const std::string& language) = 0;
    virtual int StopRecording() = 0;
    virtual int CancelRecording() = 0;
    virtual int PlayRecordedFile(const std::string& path) = 0;
    virtual int SpeechToText(const std::string& fileId) = 0;
    virtual int UploadRecordedFile(const std::string& path) = 0;
    /// The authentication buffer for (app, room, user) signed with key; none when the service
    /// gives none. The key is the caller's; nothing keeps it.
    virtual std::optional<Bytes> GenAuthBuffer(int appId, const std::string& roomId,
                                               const std::string& userId, const std::string& key) = 0;
    virtual void ApplyAuthBuffer(const Bytes& buffer) = 0;
    /// Delivers the completions that are due, through completed.
    virtual void Poll() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;

    Event<const VoiceCompletion&> completed;

    static VoiceService& Current();
    static void SetCurrent(std::shared_ptr<VoiceService> service);
};

/// Answers as the service does when all goes well: stopping a recording completes it (with
/// recognised text "(recognised speech)" when it was a streaming one), an upload gives the file
/// id "file-1", "file-2", ..., playing and converting complete with code 0. Nothing is
/// recorded or played: files are neither read nor written.
class DesktopVoiceService final : public VoiceService {
public:
    int Init(const std::string& appId, const std::string& userId) override;
    int StartRecording(const std::string& path) override;
    int StartRecordingWithStreamingRecognition(const std::string& path, const std::string& language) override;
    int StopRecording() override;
    int CancelRecording() override;
    int PlayRecordedFile(const std::string& path) override;
    int SpeechToText(const std::string& fileId) override;
    int UploadRecordedFile(const std::string& path) override;
    std::optional<Bytes> GenAuthBuffer(int appId, const std::string& roomId, const std::string& userId,
                                       const std::string& key) override;
    void ApplyAuthBuffer(const Bytes& buffer) override;
    void Poll() override;
    void Pause() override;
    void Resume() override;

    /// The code an operation answers from now on (by method name); a non-zero code starts
    /// nothing and completes nothing.
    void SetResult(const std::string& method, int code) { codes_[method] = code; }
    /// Queues a completion for the next Poll, as the service would send it.
    void Queue(VoiceCompletion completion) { due_.push_back(std::move(completion)); }
    /// Whether GenAuthBuffer gives a buffer.
    void SetAuthAvailable(bool available) { authAvailable_ = available; }
    /// While paused, Poll delivers nothing.
    bool Paused() const noexcept { return paused_; }
    /// Every call; keys are recorded as "(key)".
    CallRecord calls;

private:
    int Code(const char* method) const;
    std::map<std::string, int> codes_;
    std::deque<VoiceCompletion> due_;
    std::string recording_;
    bool streaming_ = false;
    bool paused_ = false;
    bool authAvailable_ = true;
    int uploads_ = 0;
};

} // namespace Engine
