/*
 * Plays a voice service without any audio. Operations record their call and answer the code
 * configured under their name; those that produce a result also queue a completion when that code
 * is 0. Completions wait in due_ until Poll hands them to the handlers of completed. Starting and
 * stopping are tied by two fields: a non-empty recording_ means a recording is in progress, and
 * streaming_ decides which completion the stop queues.
 */
#include "engine/platform/services/voice_service.h"

#include <fmt/format.h>

namespace Engine {

namespace {
using Slot = ServiceSlot<VoiceService, DesktopVoiceService>;
using Kind = VoiceCompletion::Kind;
} // namespace

VoiceService& VoiceService::Current() {
    return Slot::Current();
}

void VoiceService::SetCurrent(std::shared_ptr<VoiceService> service) {
    Slot::SetCurrent(std::move(service));
}

// A name without an entry answers 0, so operations succeed until SetResult is called with exactly
// the string used here.
int DesktopVoiceService::Code(const char* method) const {
    auto it = codes_.find(method);
    return it == codes_.end() ? 0 : it->second;
}

int DesktopVoiceService::Init(const std::string& appId, const std::string& userId) {
    calls.Add("Init", {appId, userId});
    return Code("Init");
}

int DesktopVoiceService::StartRecording(const std::string& path) {
    calls.Add("StartRecording", {path});
    const int code = Code("StartRecording");
    if (code == 0) recording_ = path, streaming_ = false;
    return code;
}

int DesktopVoiceService::StartRecordingWithStreamingRecognition(const std::string& path,
                                                                const std::string& language) {
    calls.Add("StartRecordingWithStreamingRecognition", {path, language});
    const int code = Code("StartRecordingWithStreamingRecognition");
    if (code == 0) recording_ = path, streaming_ = true;
    return code;
}

int DesktopVoiceService::StopRecording() {
    calls.Add("StopRecording");
    const int code = Code("StopRecording");
    // With no recording in progress, stopping still answers 0 but queues nothing. A non-zero code
    // keeps recording_, so a later successful stop can still complete it.
    if (code == 0 && !recording_.empty()) {
        if (streaming_) {
            // A streaming recording takes its file id from the counter that uploads use: one
            // streamed stop followed by one upload gives file-1, then file-2.
            Queue({Kind::StreamingSpeech, 0, recording_, fmt::format("file-{}", ++uploads_),
                   "(recognised speech)"});
        } else {
            Queue({Kind::RecordFile, 0, recording_});
        }
        recording_.clear();
    }
    return code;
}

int DesktopVoiceService::CancelRecording() {
    calls.Add("CancelRecording");
    // The recording is forgotten whatever code is answered, so a stop after this completes
    // nothing.
    recording_.clear();
    return Code("CancelRecording");
}

int DesktopVoiceService::PlayRecordedFile(const std::string& path) {
    calls.Add("PlayRecordedFile", {path});
    const int code = Code("PlayRecordedFile");
    if (code == 0) Queue({Kind::PlayFile, 0, path});
    return code;
}

int DesktopVoiceService::SpeechToText(const std::string& fileId) {
    calls.Add("SpeechToText", {fileId});
    const int code = Code("SpeechToText");
    if (code == 0) Queue({Kind::SpeechToText, 0, fileId, "", "(recognised speech)"});
    return code;
}

int DesktopVoiceService::UploadRecordedFile(const std::string& path) {
    calls.Add("UploadRecordedFile", {path});
    const int code = Code("UploadRecordedFile");
    if (code == 0) Queue({Kind::UploadFile, 0, path, fmt::format("file-{}", ++uploads_)});
    return code;
}

std::optional<Bytes> DesktopVoiceService::GenAuthBuffer(int appId, const std::string& roomId,
                                                        const std::string& userId, const std::string& key) {
    calls.Add("GenAuthBuffer", {std::to_string(appId), roomId, userId, "(key)"});
    if (!authAvailable_) return std::nullopt;
    const std::string text = fmt::format("auth:{}:{}:{}", appId, roomId, userId);
    return Bytes(text.begin(), text.end());
}

void DesktopVoiceService::ApplyAuthBuffer(const Bytes& buffer) {
    calls.Add("ApplyAuthBuffer", {std::to_string(buffer.size())});
}

void DesktopVoiceService::Poll() {
    // Completions stay in due_ while paused and arrive in their order at the first Poll after
    // Resume.
    if (paused_) return;
    // Completions queued while these are delivered wait for the next poll.
    std::deque<VoiceCompletion> now;
    now.swap(due_);
    for (const auto& c : now) completed.Invoke(c);
}

void DesktopVoiceService::Pause() {
    calls.Add("Pause");
    paused_ = true;
}

void DesktopVoiceService::Resume() {
    calls.Add("Resume");
    paused_ = false;
}

} // namespace Engine
