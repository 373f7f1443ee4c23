// CheckServerCertificate: the standard check of a server's certificate, for code that is handed
// one to judge (a download's certificate handler). The transport runs the same check on every
// connection by itself.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace Engine {

/// True when certificates (the server's, then any intermediate ones; DER one after another, or
/// PEM) chain to an authority that the system or the HTTP settings' extra authority trusts, are
/// all within their validity, and the server's names host (a name or an IP address). Anything
/// unreadable is false. Any thread.
bool CheckServerCertificate(std::span<const std::uint8_t> certificates, std::string_view host);

} // namespace Engine
