// The two HTTP calls of the hub's start, through the hub's HTTP client (which records them): a
// JSON post (version request, work orders) and a file download (the loading background).
// Answers come back on the main thread as (error, reply), exactly one of them set.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace Yarlo::HubHttp {

using Done = std::function<void(std::optional<std::string> error, std::optional<std::string> reply)>;

/// Posts json with Content-Type "application/json"; gives up after 8 seconds.
void PostJson(const std::string& url, const std::string& json, Done done);
/// Fetches url into the file localPath; the reply is the path.
void Download(const std::string& url, const std::string& localPath, Done done);

} // namespace Yarlo::HubHttp
