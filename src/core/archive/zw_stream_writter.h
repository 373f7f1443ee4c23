// ZWStreamWritter: a text file writer for the hub's scripts.
//
//     const w = new Native.ZWStreamWritter("log.txt", true, Native.Engine.TextEncoding.UTF8);
//     await w.WriteLineAsync("started");
//     w.Close();
//
// Text goes through the file's buffer in the writer's encoding; Flush and FlushAsync hand it to
// the system, Close too. A writer that is dropped unclosed is flushed and closed as it goes.
// The asynchronous calls do their work at once and return a finished Task, which a script can
// await; a failure is thrown by the call itself (IOException, or a StateError once closed).
// Main thread only, as handles are.
#pragma once
#include "engine/base/object.h"
#include "engine/io/stream.h"
#include "engine/reflect/annotations.h"

#include <string>

class SCRIPT(JS) ZWStreamWritter final : public Engine::Object {
public:
    /// What the asynchronous calls return: done by the time a script sees it.
    class SCRIPT(JS) Task final : public Engine::Object {
    public:
        PROPERTY bool isDone() const noexcept { return true; }
    };

    /// Creates (or empties) the file, or appends to it when append is true. A file that starts
    /// empty gets the encoding's byte-order mark first (none for ASCII, nor without an encoding,
    /// which writes UTF-8). Throws IoError when the file cannot be opened.
    ZWStreamWritter(const std::string& path, bool append, Engine::Ref<Engine::TextEncoding> encoding);
    ~ZWStreamWritter() override;

    Engine::Ref<Task> WriteAsync(const std::string& value);
    /// The text and a line end ("\n").
    Engine::Ref<Task> WriteLineAsync(const std::string& value);
    Engine::Ref<Task> FlushAsync();
    void Flush();
    /// Flushes and closes; later calls throw StateError, a second Close does nothing.
    void Close();
    void Dispose(bool disposing);

private:
    void Write(const std::string& text);
    Engine::Ref<Engine::FileStream> file_;
    Engine::Ref<Engine::TextEncoding> encoding_;
};
