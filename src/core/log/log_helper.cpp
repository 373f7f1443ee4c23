/*
 * Crash reports reach s_postException along two paths that both end in Post. Error and exception
 * lines of the engine log come to OnLogMessageReceived, which cuts a name, a reason and a stack
 * out of their text. An exception that nothing caught comes through OnTerminate to
 * _OnUncaughtExceptionHandler, with a stack read from the frames of the throwing thread. Init
 * connects both paths, while the four log calls pass straight on to DebugHelper.
 */
#include "core/log/log_helper.h"

#include "engine/base/regex.h"

#include "engine/base/error.h"

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <typeinfo>

using Util::DebugTools::DebugHelper;
using Util::DebugTools::DebugTypeEnum;

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would match at every position and
// the loop would not end.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// The two forms of an exception line that a report can be made of. Single-line mode: the detail
// runs over line ends.
const Engine::Regex& ExceptionLine() {
    // The type cannot cross a blank, so "IOException: disk: full" gives "IOException" and "disk:
    // full".
    static const Engine::Regex r(R"(^(?<errorType>\S+):\s*(?<errorMessage>.*))",
                                 Engine::RegexOptions::Singleline);
    return r;
}
const Engine::Regex& UnhandledLine() {
    static const Engine::Regex r(
        R"(^Unhandled\s+Exception:\s*(?<exceptionName>\S+):\s*(?<exceptionDetail>.*))",
        Engine::RegexOptions::Singleline);
    return r;
}

void Post(std::string name, std::string reason, std::string stack) {
    LogHelper::s_postException(std::move(name), std::move(reason), std::move(stack));
}

// "Type.Method (parameter types) " for one frame of backtrace_symbols, best effort.
std::string FrameText(const char* symbol) {
    std::string_view raw(symbol);
    // A symbol reads like "lib.so(_ZN1A1BEv+0x1f) [0x7f]". The plus is sought from the bracket on,
    // so one in the path does not count; with no name between the two, the raw text is returned.
    auto open = raw.find('('), plus = raw.find('+', open == std::string_view::npos ? 0 : open);
    std::string name;
    if (open != std::string_view::npos && plus != std::string_view::npos && plus > open + 1) {
        std::string mangled(raw.substr(open + 1, plus - open - 1));
        int status = 0;
        char* plain = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
        // A name that does not demangle, such as that of a C function, is kept as it stands. The
        // demangler's buffer comes from malloc, hence the free, which accepts null.
        name = status == 0 && plain ? plain : mangled;
        std::free(plain);
    } else {
        return std::string(raw);
    }
    // The parameter list is the last balanced parenthesis group.
    std::string params;
    if (!name.empty() && name.back() == ')') {
        // Counting back from the end finds the bracket that opens the whole list, even when a
        // parameter has brackets of its own: "Run(void (*)(int))" gives the parameters "void
        // (*)(int)" and the name "Run".
        int depth = 0;
        for (std::size_t i = name.size(); i-- > 0;) {
            if (name[i] == ')')
                ++depth;
            else if (name[i] == '(' && --depth == 0) {
                params = name.substr(i + 1, name.size() - i - 2);
                name.resize(i);
                break;
            }
        }
    }
    std::string method = name, type;
    // Of the scopes only the innermost is kept: "Util::Box::Open" becomes method "Open" and type
    // "Box", and the line reads "Box.Open () ".
    if (auto colon = name.rfind("::"); colon != std::string::npos) {
        method = name.substr(colon + 2);
        type = name.substr(0, colon);
        if (auto outer = type.rfind("::"); outer != std::string::npos) type = type.substr(outer + 2);
    }
    std::string line = type.empty() ? method : type + "." + method;
    line += params.empty() ? " () " : " (" + params + ") ";
    return line;
}

// The frames of the calling thread from the throw on (or from our caller when there was none).
std::string UncaughtStackText() {
    void* frames[64];
    int n = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, n);
    if (!symbols) return {};
    // Two entries are left out by default. When __cxa_throw is on the stack, the text starts just
    // behind its last entry, at the code that threw, so the frames of the handler do not show.
    int first = 2;
    for (int i = 0; i < n; ++i)
        if (std::string_view(symbols[i]).find("__cxa_throw") != std::string_view::npos) first = i + 1;
    std::string text;
    for (int i = first; i < n; ++i) {
        text += FrameText(symbols[i]);
        text += '\n';
    }
    std::free(symbols);
    return text;
}

std::terminate_handler g_previousTerminate = nullptr;
std::atomic<bool> g_terminating{false};

[[noreturn]] void OnTerminate() {
    // Only the first entry reports. A second thread, or a failure during the report itself, goes
    // straight on to the earlier handler. Without a current exception there is nothing to report.
    if (!g_terminating.exchange(true)) {
        if (auto exception = std::current_exception()) LogHelper::_OnUncaughtExceptionHandler(exception);
    }
    if (g_previousTerminate) g_previousTerminate();
    std::abort();
}

} // namespace

void LogHelper::Init() {
    // A second pass would get OnTerminate back as the previous handler, which would then call
    // itself without end.
    if (_isInit) return;
    _isInit = true;
    Engine::Log::Notice().Add(&LogHelper::OnLogMessageReceived);
    g_previousTerminate = std::set_terminate(&OnTerminate);
}

void LogHelper::Log(std::string_view str, DebugTypeEnum type) {
    DebugHelper::Log(str, type);
}
void LogHelper::LogInfo(std::string_view str, DebugTypeEnum type) {
    DebugHelper::LogInfo(str, type);
}
void LogHelper::LogWarning(std::string_view str, DebugTypeEnum type) {
    DebugHelper::LogWarning(str, type);
}
void LogHelper::LogError(std::string_view str, DebugTypeEnum type) {
    DebugHelper::LogError(str, type);
}

void LogHelper::OnLogMessageReceived(const std::string& message, const std::string& stackTrace,
                                     Engine::LogLevel level) {
    if (!message.empty() && message.find("[BuglyAgent] <Log>") != std::string::npos) return;
    if (level != Engine::LogLevel::Error && level != Engine::LogLevel::Exception) return;

    std::string name, reason, stack = stackTrace;
    if (!message.empty()) {
        try {
            // Exception lines without the word "Exception" are not split; they take the fallback
            // name and the whole text as reason.
            if (level == Engine::LogLevel::Exception && message.find("Exception") != std::string::npos) {
                if (auto m = ExceptionLine().Match(message); m.Success()) {
                    name = Trim(m.Group("errorType").Value());
                    reason = Trim(m.Group("errorMessage").Value());
                }
            } else if (level == Engine::LogLevel::Error && message.starts_with("Unhandled Exception:")) {
                if (auto m = UnhandledLine().Match(message); m.Success()) {
                    name = Trim(m.Group("exceptionName").Value());
                    // "System.IO.IOException" becomes "IOException". This also lets the Lua test
                    // below match a qualified name.
                    if (auto dot = name.rfind('.'); dot != std::string::npos && dot >= 1)
                        name = name.substr(dot + 1);
                    const std::string detail = Trim(m.Group("exceptionDetail").Value());
                    // For "boom at A.B () at C.D ()" the reason is "boom", and "A.B ()" and "C.D
                    // ()" go on lines of their own below the given stack trace.
                    auto at = detail.find(" at ");
                    if (at == std::string::npos || at < 1) {
                        reason = detail;
                    } else {
                        reason = detail.substr(0, at);
                        std::string frames = ReplaceAll(detail.substr(at + 3), " at ", "\n");
                        frames = ReplaceAll(std::move(frames), "in <filename unknown>:0", "");
                        frames = ReplaceAll(std::move(frames), "[0x00000]", "");
                        stack = stackTrace + "\n" + Trim(frames);
                    }
                    constexpr std::string_view kTraceback = "stack traceback:";
                    // For a Lua error the reason is taken again, as everything before the
                    // traceback, so an " at " inside the message does not shorten it. The
                    // traceback joins the stack with a line break before each "[" that follows a
                    // blank.
                    if (name == "LuaScriptException" && detail.find(".lua") != std::string::npos) {
                        auto q = detail.find(kTraceback);
                        if (q != std::string::npos && q >= 1) {
                            reason = detail.substr(0, q);
                            stack +=
                                "\n" + Trim(ReplaceAll(detail.substr(q + kTraceback.size()), " [", " \n["));
                        }
                    }
                }
            }
        } catch (...) {
            // A text that cannot be read still gets reported, under what was found so far.
        }
        if (reason.empty()) reason = message;
    }
    if (name.empty()) name = std::string("Unity") + Engine::LogLevelName(level);
    Post(std::move(name), std::move(reason), std::move(stack));
}

void LogHelper::_OnUncaughtExceptionHandler(std::exception_ptr exception) {
    if (!exception) return;
    try {
        // The outer try is needed because an exception thrown inside a catch block, here by Post
        // or the stack text, is not caught by the other catch blocks beside it.
        try {
            std::rethrow_exception(exception);
        } catch (const Engine::Error& e) {
            if (typeid(e) != typeid(Engine::Error)) return; // derived types arrive through the log
            Post(e.Type(), e.Message(), UncaughtStackText());
        } catch (...) {
            return;
        }
    } catch (...) {
#ifndef NDEBUG
        Engine::Log::Plain("BuglyAgent: Failed to report uncaught exception");
#endif
    }
}
