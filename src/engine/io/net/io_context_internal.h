// The engine's one I/O thread, for the socket files of this folder only.
#pragma once
#include <boost/asio/io_context.hpp>

namespace Engine::NetDetail {

/// The context that the I/O thread runs; started on first use.
boost::asio::io_context& IoContext();

} // namespace Engine::NetDetail
