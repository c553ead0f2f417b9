#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/HostPort.h"

namespace platform {

// A TCP connection to one server that never makes its caller wait, for a frame loop to poll: the
// host is resolved once, when the client is made; connecting, reading and writing only take what
// the socket has ready.
class TcpClient {
public:
    enum class State { Closed, Connecting, Connected };

    explicit TcpClient(HostPort server);
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    const HostPort& server() const { return address; }
    // Why the last attempt or connection ended: a host that did not resolve, a refused
    // connection, the peer's close, or what close() was told. "" while nothing failed.
    const std::string& problem() const { return lastProblem; }

    // Starts connecting when closed, to each address the host resolved to in turn.
    void connect();
    // Finishes a connection in progress when the socket says it can; the state after.
    State poll();
    State state() const { return current; }
    // Appends at most `limit` bytes of what has arrived. The peer's close or an error closes the
    // client; what came before it is still appended.
    void receive(std::vector<unsigned char>& into, std::size_t limit);
    // Sends what the socket takes and keeps the rest for later calls (and while connecting).
    void send(std::span<const unsigned char> bytes);
    // Sends what was kept, as far as the socket takes it.
    void flush();
    // Drops the connection and anything unsent.
    void close(const std::string& why);

private:
    // What the desktop's sockets need and the page has not: the resolved addresses, the socket,
    // the queue.
    struct Socket;

    // Tries the resolved addresses from `first` on; `latestError` says why when none is left.
    void connectFrom(std::size_t first, int latestError);
    void failAttempt(int error);

    HostPort address;
    State current = State::Closed;
    std::string lastProblem;
    std::unique_ptr<Socket> socket;
};

} // namespace platform
