/*
 * Writes encoded text to a file stream held from construction until Close. The text calls go
 * through Write, which encodes and passes the bytes on; the asynchronous calls finish their work
 * before they return a new Task. An empty file_ marks the closed state, which Write and Flush
 * check before touching the stream.
 */
#include "core/archive/zw_stream_writter.h"

#include "engine/base/error.h"
#include "engine/base/log.h"

namespace {
// The byte-order mark that the platform's writer puts at the start of a new file.
Engine::Bytes Preamble(const Engine::TextEncoding* encoding) {
    using Kind = Engine::TextEncoding::Kind;
    if (!encoding) return {};
    switch (encoding->kind()) {
    case Kind::UTF8:
        return {0xEF, 0xBB, 0xBF};
    case Kind::Unicode:
        return {0xFF, 0xFE};
    case Kind::BigEndianUnicode:
        return {0xFE, 0xFF};
    case Kind::UTF32:
        return {0xFF, 0xFE, 0x00, 0x00};
    case Kind::ASCII:
        break;
    }
    return {};
}
} // namespace

ZWStreamWritter::ZWStreamWritter(const std::string& path, bool append,
                                 Engine::Ref<Engine::TextEncoding> encoding)
    : file_(Engine::MakeRef<Engine::FileStream>(path, append ? Engine::FileStream::Mode::Append
                                                             : Engine::FileStream::Mode::Create))
    , encoding_(std::move(encoding)) {
    // The length decides, not the mode: appending to an existing file of 0 bytes still writes the
    // mark, while appending to one of 10 bytes puts none in the middle of the text.
    if (file_->Length() == 0) file_->Write(Preamble(encoding_.Get()));
}

// An exception must not leave a destructor, so an engine error from closing is logged instead.
ZWStreamWritter::~ZWStreamWritter() {
    try {
        Close();
    } catch (const Engine::Error& e) {
        Engine::Log::Error("ZWStreamWritter: " + e.Message());
    }
}

void ZWStreamWritter::Write(const std::string& text) {
    if (!file_) throw Engine::StateError("Cannot write to a closed TextWriter.");
    file_->Write(encoding_ ? encoding_->GetBytes(text) : Engine::Bytes(text.begin(), text.end()));
}

Engine::Ref<ZWStreamWritter::Task> ZWStreamWritter::WriteAsync(const std::string& value) {
    Write(value);
    return Engine::MakeRef<Task>();
}

Engine::Ref<ZWStreamWritter::Task> ZWStreamWritter::WriteLineAsync(const std::string& value) {
    Write(value + "\n");
    return Engine::MakeRef<Task>();
}

Engine::Ref<ZWStreamWritter::Task> ZWStreamWritter::FlushAsync() {
    Flush();
    return Engine::MakeRef<Task>();
}

void ZWStreamWritter::Flush() {
    if (!file_) throw Engine::StateError("Cannot write to a closed TextWriter.");
    file_->Flush();
}

void ZWStreamWritter::Close() {
    if (!file_) return;
    // Emptied before closing, so the writer counts as closed even when closing the stream throws.
    auto file = std::move(file_);
    file->Close();
}

void ZWStreamWritter::Dispose(bool) {
    Close();
}
