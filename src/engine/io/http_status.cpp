#include "engine/io/http_status.h"

#include <boost/beast/http/status.hpp>

#include <cctype>

namespace Engine {

namespace {
struct Status {
    int code;
    const char* name;
    const char* phrase;
};

// The statuses whose names scripts and logs know by an older phrase than the HTTP library's
// (the one-word names that the platform prints), or that the library does not name.
constexpr Status Differing[] = {
    {103, "EarlyHints", "Early Hints"},
    {200, "OK", "OK"},
    {226, "IMUsed", "IM Used"},
    {306, "Unused", "Unused"},
    {413, "RequestEntityTooLarge", "Request Entity Too Large"},
    {414, "RequestUriTooLong", "Request-URI Too Long"},
    {416, "RequestedRangeNotSatisfiable", "Requested Range Not Satisfiable"},
};

const Status* FindDiffering(int code) noexcept {
    for (const auto& s : Differing)
        if (s.code == code) return &s;
    return nullptr;
}
} // namespace

std::string HttpStatusName(int status) {
    if (const Status* s = FindDiffering(status)) return s->name;
    const std::string_view phrase = HttpReasonPhrase(status);
    if (phrase.empty()) return std::to_string(status);
    // "Non-Authoritative Information" -> "NonAuthoritativeInformation": each word capitalised,
    // the rest of it in lower case, everything but letters and digits left out.
    std::string name;
    bool wordStart = true;
    for (char ch : phrase) {
        const auto c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c)) {
            wordStart = true;
            continue;
        }
        name += static_cast<char>(wordStart ? std::toupper(c) : std::tolower(c));
        wordStart = false;
    }
    return name;
}

std::string_view HttpReasonPhrase(int status) noexcept {
    if (const Status* s = FindDiffering(status)) return s->phrase;
    namespace http = boost::beast::http;
    const http::status known = http::int_to_status(static_cast<unsigned>(status));
    if (status < 100 || status > 999 || known == http::status::unknown) return {};
    const auto phrase = http::obsolete_reason(known);
    return {phrase.data(), phrase.size()};
}

} // namespace Engine
