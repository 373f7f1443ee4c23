// A real nginx for tests and benchmarks: the caller's own child, serving a folder on loopback
// ports that the system picked, with its configuration, logs and temporary files in a folder of
// the caller's. Stopped and waited for when it goes.
#pragma once
#include "engine/base/file.h"
#include "support/test_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace Engine::Testing {

class TestNginx {
public:
    // Ask this before constructing one: the path is the same one that the child process runs.
    static bool Available() { return std::filesystem::exists("/usr/sbin/nginx"); }

    /// Serves root over HTTP and, with an authority, over HTTPS with its server certificate.
    TestNginx(const std::filesystem::path& folder, const std::filesystem::path& root,
              const TestAuthority* authority = nullptr)
        : folder_(folder) {
        http_ = FreePort();
        https_ = FreePort();
        std::filesystem::create_directories(folder / "temp");
        // Without daemon and master process, nginx stays the very process that was forked, so pid_
        // is the one to signal and wait for. The words in capitals are placeholders that put fills
        // in.
        std::string conf = "daemon off;\nmaster_process off;\nworker_processes 1;\npid PID;\nerror_log ERR;\n"
                           "events { worker_connections 64; }\nhttp {\n  access_log off;\n"
                           "  client_body_temp_path TMP; proxy_temp_path TMP; fastcgi_temp_path TMP;\n"
                           "  uwsgi_temp_path TMP; scgi_temp_path TMP;\n"
                           "  server { listen 127.0.0.1:HTTP; root ROOT; }\n";
        if (authority)
            conf += "  server { listen 127.0.0.1:HTTPS ssl; ssl_certificate CERT; ssl_certificate_key KEY; "
                    "root ROOT; }\n";
        conf += "}\n";
        // Replaces every occurrence, searching from the start each time. A value must therefore
        // not contain its own key, or the loop would not end, nor a key that is put later.
        auto put = [&](const std::string& key, const std::string& value) {
            for (std::size_t at; (at = conf.find(key)) != std::string::npos;)
                conf.replace(at, key.size(), value);
        };
        // HTTPS goes before HTTP, which is its beginning: the other way round, HTTPS would become
        // the plain port followed by an S.
        put("HTTPS", std::to_string(https_));
        put("HTTP", std::to_string(http_));
        put("PID", (folder / "nginx.pid").string());
        put("ERR", (folder / "error.log").string());
        put("TMP", (folder / "temp").string());
        put("ROOT", root.string());
        if (authority) {
            put("CERT", authority->ServerCertificate().string());
            put("KEY", authority->ServerKey().string());
        }
        // The file must be complete before the fork, as the child reads it as soon as it starts.
        Engine::WriteFileAtomically(folder / "nginx.conf", conf);
        pid_ = ::fork();
        // Only the child runs this block. If nginx cannot be started, _exit ends the child at
        // once, without running the exit handlers and destructors it inherited from the test
        // program.
        if (pid_ == 0) {
            const std::string prefix = folder.string() + "/", config = (folder / "nginx.conf").string(),
                              log = (folder / "error.log").string();
            // Its output goes to its log, never into the caller's pipes.
            if (int null = ::open("/dev/null", O_WRONLY); null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execl("/usr/sbin/nginx", "nginx", "-p", prefix.c_str(), "-c", config.c_str(), "-e", log.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Returns as soon as the HTTP port answers, so the caller can connect right away. It gives
        // up after 5000 tries with pauses of 2 ms, about 10 seconds, and the constructor then
        // returns all the same.
        for (int i = 0; i < 5000 && !Accepts(http_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~TestNginx() {
        // A failed fork leaves -1 here, and kill with -1 would signal every process the user may
        // signal. Waiting after the signal reaps the child and makes sure it has ended.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    std::string Http() const { return "http://127.0.0.1:" + std::to_string(http_) + "/"; }
    // Answers only if an authority was given, since the configuration has no HTTPS server
    // otherwise.
    std::string Https() const { return "https://127.0.0.1:" + std::to_string(https_) + "/"; }
    // Gives an empty string as long as nginx has not made its log.
    std::string Log() const {
        return std::filesystem::exists(folder_ / "error.log") ? Engine::ReadFile(folder_ / "error.log") : "";
    }

private:
    // The port in the address is left at 0, so the system picks an unused one and getsockname
    // reads it back. Closing the socket frees the port for nginx to listen on.
    static int FreePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        ::close(fd);
        // The address holds the port in network byte order.
        return ntohs(a.sin_port);
    }
    // Tries one connection and closes it again. On loopback a port that nobody listens on refuses
    // at once, so the wait in the constructor can poll with it.
    static bool Accepts(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }
    std::filesystem::path folder_;
    int http_ = 0, https_ = 0;
    pid_t pid_ = -1;
};

} // namespace Engine::Testing
