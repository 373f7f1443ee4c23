/*
 * Writes log lines to the terminal and queues them for subscribers, who are called on the main
 * thread. Write does both steps under one lock, then delivers at once if it runs on the main
 * thread. A line from another thread waits until the main thread next calls Write or
 * DeliverQueued. Either call drains the whole queue, oldest line first.
 */
#include "engine/base/log.h"

#include "engine/base/error.h"
#include "engine/base/thread.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <execinfo.h>
#include <mutex>

namespace Engine {

namespace {

struct Line {
    std::string text;
    std::string stack;
    LogLevel level;
};

std::mutex g_lock;         // guards the queue and the terminal
std::deque<Line> g_queued; // lines waiting for the main-thread notice
std::atomic<bool> g_terminal{true};
bool g_delivering = false; // main thread only

// The event is allocated on first use and not deleted, so references handed out by Notice stay
// valid even while static objects are being destroyed.
Event<const std::string&, const std::string&, LogLevel>& NoticeEvent() {
    static auto* event = new Event<const std::string&, const std::string&, LogLevel>();
    return *event;
}

void ToTerminal(LogLevel level, std::string_view text) {
    if (!g_terminal.load(std::memory_order_relaxed)) return;
    FILE* out = level == LogLevel::Plain ? stdout : stderr;
    const char* tag = "";
    switch (level) {
    case LogLevel::Warning:
        tag = "warning: ";
        break;
    case LogLevel::Error:
        tag = "error: ";
        break;
    case LogLevel::Assert:
        tag = "assert: ";
        break;
    case LogLevel::Exception:
        tag = "exception: ";
        break;
    case LogLevel::Plain:
        break;
    }
    // The precision argument bounds the read, since a string_view need not end in a zero byte. The
    // flush below makes the line visible even if the process dies right after.
    std::fprintf(out, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
    std::fflush(out);
}

// Raises the notice for every queued line; lines that subscribers write meanwhile join the queue.
void DeliverAll() {
    // A subscriber that logs re-enters here through Write. The nested call returns, and the loop
    // already running picks up the new line.
    if (g_delivering) return;
    g_delivering = true;
    for (;;) {
        Line line;
        {
            // The lock covers just the move out of the queue. Holding it during Invoke would
            // deadlock as soon as a subscriber logged, because Write takes the same non-recursive
            // mutex.
            std::lock_guard lock(g_lock);
            if (g_queued.empty()) break;
            line = std::move(g_queued.front());
            g_queued.pop_front();
        }
        try {
            NoticeEvent().Invoke(line.text, line.stack, line.level);
        } catch (const std::exception& e) {
            // A failing subscriber must not lose the other lines; say so on the terminal only.
            ToTerminal(LogLevel::Error, std::string("log subscriber failed: ") + e.what());
        }
    }
    g_delivering = false;
}

} // namespace

const char* LogLevelName(LogLevel level) noexcept {
    switch (level) {
    case LogLevel::Error:
        return "Error";
    case LogLevel::Assert:
        return "Assert";
    case LogLevel::Warning:
        return "Warning";
    case LogLevel::Plain:
        return "Log";
    case LogLevel::Exception:
        return "Exception";
    }
    return "Log";
}

void Log::Write(LogLevel level, std::string_view text, std::string_view stack) {
    std::string fullStack(stack);
    if (fullStack.empty() && (level == LogLevel::Error || level == LogLevel::Exception))
        fullStack = CurrentStack();
    {
        // Printing and queueing under one lock keeps the terminal order and the delivery order the
        // same across threads. The stack is gathered beforehand, so other threads don't wait for
        // it.
        std::lock_guard lock(g_lock);
        ToTerminal(level, text);
        g_queued.push_back(Line{std::string(text), std::move(fullStack), level});
    }
    if (IsMainThread()) DeliverAll();
}

void Log::Exception(const std::exception& e) {
    Write(LogLevel::Exception, DescribeException(e));
}

void Log::CurrentException() {
    Write(LogLevel::Exception, DescribeCurrentException());
}

Event<const std::string&, const std::string&, LogLevel>& Log::Notice() {
    return NoticeEvent();
}

void Log::DeliverQueued() {
    if (IsMainThread()) DeliverAll();
}

void Log::SetTerminal(bool on) noexcept {
    g_terminal.store(on, std::memory_order_relaxed);
}

std::string Log::CurrentStack() {
    void* frames[32];
    int n = backtrace(frames, 32);
    // The names come back as one allocated block, so a single free releases them all; null means
    // there was no memory, and the stack is then empty.
    char** names = backtrace_symbols(frames, n);
    std::string out;
    if (!names) return out;
    for (int i = 2; i < n; ++i) { // skip this function and Write
        out += names[i];
        out += '\n';
    }
    std::free(names);
    return out;
}

} // namespace Engine
