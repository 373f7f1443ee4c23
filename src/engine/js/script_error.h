// ScriptError: an exception thrown by JavaScript, as C++ receives it.
//
// Type() is the script error's name ("TypeError", or the type of an Engine::Error that crossed
// into the script and out again, such as "ArgumentException"); Message() reads
// "file:line: message" so that a logged error says where it happened.
//
// When a ScriptError crosses back into the environment that threw it (a native function lets it
// pass), the script receives the very value that was thrown, not a copy.
#pragma once
#include "engine/base/error.h"
#include "engine/base/object.h"

#include <string>

namespace Engine::Js {

class ScriptError : public Error {
public:
    ScriptError(std::string type, std::string text, std::string file, int line, std::string stack,
                Ref<Object> thrown = nullptr);

    /// The script's own message, without the place.
    const std::string& Text() const noexcept { return text_; }
    /// The file (the loader's debug path, the specifier or the chunk name); empty when unknown.
    const std::string& File() const noexcept { return file_; }
    /// 1-based; 0 when unknown.
    int Line() const noexcept { return line_; }
    /// The script's stack, one frame a line ("fn@file:line:column").
    const std::string& Stack() const noexcept { return stack_; }
    /// The thrown value, held for the environment (opaque to other code).
    const Ref<Object>& Thrown() const noexcept { return thrown_; }

private:
    std::string text_;
    std::string file_;
    int line_;
    std::string stack_;
    Ref<Object> thrown_;
};

} // namespace Engine::Js
