// The platform layer's TCP client for the page: a browser tab opens no TCP connections, so the
// page never reaches a sync editor, and says why where the desktop would say who refused.
#include "platform/TcpClient.h"

namespace platform {

struct TcpClient::Socket {};

TcpClient::TcpClient(HostPort server)
    : address(std::move(server)), lastProblem("a web page cannot open TCP connections")
{
}

TcpClient::~TcpClient() = default;

void TcpClient::connect() {}

TcpClient::State TcpClient::poll()
{
    return current;
}

void TcpClient::receive(std::vector<unsigned char>&, std::size_t) {}

void TcpClient::send(std::span<const unsigned char>) {}

void TcpClient::flush() {}

void TcpClient::close(const std::string&) {}

} // namespace platform
