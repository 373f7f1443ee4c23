// Names of HTTP statuses, for logs and failure texts.
#pragma once
#include <string>
#include <string_view>

namespace Engine {

/// The status's name in one word, as logs print it: "OK", "NoContent", "PartialContent",
/// "NotFound", "InternalServerError"... A status without a name gives its number as text.
std::string HttpStatusName(int status);

/// The standard reason phrase: "OK", "No Content", "Not Found"...; "" for a status without one.
/// A response keeps the phrase that its server sent; this is for servers that send none. The
/// text is static.
std::string_view HttpReasonPhrase(int status) noexcept;

} // namespace Engine
