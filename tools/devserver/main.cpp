// kalvet-devserver: the demo's far ends on loopback (see docs/devserver.md).
//
//   kalvet-devserver --content DIR [--hub-scripts DIR] --addresses FILE [--settings APP_JSON]
//
// It writes FILE once everything listens, prints its ready line and the addresses, logs one
// line per request, and ends with exit code 0 on SIGINT, SIGTERM or the end of its stdin (so a
// parent that dies never leaves it behind). Options it cannot use: one line and exit code 2.
#include "devserver/dev_server.h"

#include "engine/base/error.h"
#include "engine/base/file.h"
#include "engine/platform/app_manifest.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Options {
    fs::path content, hubScripts, addresses, settings;
};

[[noreturn]] void Refuse(const std::string& reason) {
    std::fprintf(stderr, "kalvet-devserver: %s\n", reason.c_str());
    std::exit(2);
}

void Say(const std::string& line) {
    std::printf("kalvet-devserver: %s\n", line.c_str());
    std::fflush(stdout);
}

Options Parse(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        fs::path* target = a == "--content"       ? &o.content
                           : a == "--hub-scripts" ? &o.hubScripts
                           : a == "--addresses"   ? &o.addresses
                           : a == "--settings"    ? &o.settings
                                                  : nullptr;
        if (!target) Refuse("unknown option '" + a + "'");
        if (i + 1 >= args.size()) Refuse(a + " needs a value");
        *target = args[++i];
    }
    if (o.content.empty()) Refuse("--content DIR is needed: the tree that kalvet-pack --publish wrote");
    if (o.addresses.empty()) Refuse("--addresses FILE is needed: where the addresses are written");
    std::error_code ec;
    if (!fs::is_directory(o.content, ec)) Refuse("no content folder at '" + o.content.string() + "'");
    if (!o.hubScripts.empty() && !fs::is_directory(o.hubScripts, ec))
        Refuse("no hub script folder at '" + o.hubScripts.string() + "'");
    if (!o.settings.empty() && !fs::is_regular_file(o.settings, ec))
        Refuse("no settings file at '" + o.settings.string() + "'");
    return o;
}

// The app's settings carry the key that logins sign with; the addresses go back into the same
// file under "devserver", beside the key, so the app that is packed from it finds its servers.
std::string TokenKey(const fs::path& settings) {
    if (settings.empty()) return {};
    const auto app = Engine::AppManifest::Parse(Engine::ReadFile(settings), settings.string());
    return app.GetString("devserver.tokenKey");
}

void WriteSettings(const fs::path& settings, const Engine::Json& addresses) {
    Engine::Json document = Engine::Json::Parse(Engine::ReadFile(settings));
    Engine::Json& section = document["devserver"];
    if (!section.IsObject()) section = Engine::Json::Object();
    for (const auto& member : addresses.Members()) section.Set(member.first, member.second);
    Engine::WriteFileAtomically(settings, document.Dump(2) + "\n");
}

// Waits for SIGINT, SIGTERM or the end of stdin. The signals were blocked before any thread
// started, so they arrive here only.
void WaitForTheEnd(int signals) {
    bool watchInput = true;
    for (;;) {
        pollfd fds[2] = {{signals, POLLIN, 0},
                         {STDIN_FILENO, static_cast<short>(watchInput ? POLLIN : 0), 0}};
        if (::poll(fds, watchInput ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) {
            signalfd_siginfo info{};
            [[maybe_unused]] ssize_t n = ::read(signals, &info, sizeof info);
            Say(std::string("ending on ") + (info.ssi_signo == SIGINT ? "SIGINT" : "SIGTERM"));
            return;
        }
        if (watchInput && fds[1].revents) {
            if (fds[1].revents & POLLNVAL) { // no stdin at all: signals alone end it
                watchInput = false;
                continue;
            }
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                Say("ending: stdin closed");
                return;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const Options options = Parse(std::vector<std::string>(argv + 1, argv + argc));
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
    const int signals = ::signalfd(-1, &mask, SFD_CLOEXEC);
    if (signals < 0) Refuse("cannot watch for signals");
    try {
        DevServer::DevServer server({.content = options.content,
                                     .hubScripts = options.hubScripts,
                                     .tokenKey = TokenKey(options.settings),
                                     .log = Say});
        const Engine::Json addresses = server.Addresses();
        Engine::WriteFileAtomically(options.addresses, addresses.Dump(2) + "\n");
        if (!options.settings.empty()) WriteSettings(options.settings, addresses);
        Say("ready");
        for (const auto& member : addresses.Members()) {
            const Engine::Json& v = member.second;
            Say("  " + member.first + " " +
                (v.IsString() ? v.AsString()
                              : v["host"].AsString() + ":" + std::to_string(v["port"].AsInt())));
        }
        WaitForTheEnd(signals);
    } catch (const std::exception& e) {
        Refuse(Engine::DescribeException(e));
    }
    ::close(signals);
    return 0;
}
