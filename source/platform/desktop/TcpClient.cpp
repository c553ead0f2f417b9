/*
 * A non-blocking TCP client. The constructor resolves the server's name once into a list of
 * endpoints, connect starts at the first, and poll checks progress and moves to the next endpoint
 * when one fails. Bytes given to send wait in a queue that flush writes once connected, and
 * receive takes what has arrived without waiting. Socket state lives in TcpClient::Socket, and
 * every failure goes through close, which returns to Closed and records the reason in lastProblem.
 * Only poll advances a connection, so callers keep calling it while Connecting.
 */
#include "platform/TcpClient.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Our messages are a few bytes each: this much waiting means the peer reads nothing, and the
// queue must not grow for as long as the run lasts.
constexpr std::size_t MostUnsentBytes = 1 << 20;

// One address getaddrinfo gave, its sockaddr as bytes.
struct Endpoint {
    int family = 0;
    int socketType = 0;
    int protocol = 0;
    std::vector<unsigned char> socketAddress;
};

struct AddressListFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// EAI_SYSTEM means the cause is in errno rather than in the status.
std::string resolveFailure(int status)
{
    return status == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(status);
}

// Asks for stream addresses of either IP family, with the port taken as a number and no service
// lookup. The addresses are copied because the list is freed on return; a failure returns no
// endpoints and sets problem.
std::vector<Endpoint> resolve(const HostPort& address, std::string& problem)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &found);
    if (status != 0) {
        problem = "cannot resolve \"" + address.host + "\": " + resolveFailure(status);
        return {};
    }
    const std::unique_ptr<addrinfo, AddressListFree> list(found);
    std::vector<Endpoint> endpoints;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(entry->ai_addr);
        endpoints.push_back({entry->ai_family, entry->ai_socktype, entry->ai_protocol,
                             std::vector<unsigned char>(bytes, bytes + entry->ai_addrlen)});
    }
    return endpoints;
}

// The new socket, connecting or connected; -1 with errno set when it failed at once.
int startConnecting(const Endpoint& endpoint)
{
    // Non-blocking, so connect usually answers EINPROGRESS and connectOutcome reads the result
    // later.
    const int socket = ::socket(endpoint.family, endpoint.socketType | SOCK_NONBLOCK | SOCK_CLOEXEC, endpoint.protocol);
    if (socket < 0) {
        return -1;
    }
    // Small messages that the other side waits for: no coalescing delay.
    const int noDelay = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    sockaddr_storage storage{};
    std::memcpy(&storage, endpoint.socketAddress.data(), std::min(endpoint.socketAddress.size(), sizeof storage));
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&storage),
                  static_cast<socklen_t>(endpoint.socketAddress.size())) == 0 ||
        errno == EINPROGRESS) {
        return socket;
    }
    // close can change errno, so the cause is saved and restored for the caller.
    const int error = errno;
    ::close(socket);
    errno = error;
    return -1;
}

// 0 while connecting, or the connection's outcome: 1 connected, -1 failed with `error` set.
int connectOutcome(int socket, int& error)
{
    pollfd watched{socket, POLLOUT, 0};
    // A zero timeout never waits; the socket reports writable or an error once the attempt ends
    // either way, and SO_ERROR then gives its result.
    if (::poll(&watched, 1, 0) <= 0) {
        return 0;
    }
    socklen_t size = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
    }
    return error == 0 ? 1 : -1;
}

bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

struct TcpClient::Socket {
    std::vector<Endpoint> endpoints;
    // Index of the endpoint in use, so a failed attempt resumes with the next one.
    std::size_t attempted = 0;
    int descriptor = -1;
    std::vector<unsigned char> unsent;

    ~Socket() { closeDescriptor(); }

    void closeDescriptor()
    {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        descriptor = -1;
    }
};

TcpClient::TcpClient(HostPort server) : address(std::move(server)), socket(std::make_unique<Socket>())
{
    // A failed resolution leaves no endpoints and its reason in lastProblem, and connect then does
    // nothing.
    socket->endpoints = resolve(address, lastProblem);
}

TcpClient::~TcpClient() = default;

void TcpClient::connect()
{
    // Only from Closed; calls while connecting or connected are ignored.
    if (current == State::Closed && !socket->endpoints.empty()) {
        connectFrom(0, 0);
    }
}

void TcpClient::connectFrom(std::size_t first, int latestError)
{
    // Endpoints that fail at once are skipped. The first that starts is polled straight away in
    // case it already connected. When all fail, the message carries the last errno.
    for (std::size_t index = first; index < socket->endpoints.size(); ++index) {
        const int descriptor = startConnecting(socket->endpoints[index]);
        if (descriptor >= 0) {
            socket->descriptor = descriptor;
            socket->attempted = index;
            current = State::Connecting;
            poll();
            return;
        }
        latestError = errno;
    }
    close("cannot connect to " + hostPortText(address) + ": " + std::strerror(latestError));
}

TcpClient::State TcpClient::poll()
{
    if (current != State::Connecting) {
        return current;
    }
    int error = 0;
    const int outcome = connectOutcome(socket->descriptor, error);
    // Success clears the previous problem and sends whatever was queued while connecting.
    if (outcome > 0) {
        current = State::Connected;
        lastProblem.clear();
        flush();
    } else if (outcome < 0) {
        failAttempt(error);
    }
    return current;
}

void TcpClient::failAttempt(int error)
{
    socket->closeDescriptor();
    // Closed first, so connectFrom either starts the next endpoint or closes with this error when
    // none is left.
    current = State::Closed;
    // A name can resolve to addresses the server does not listen on (::1 before 127.0.0.1).
    connectFrom(socket->attempted + 1, error);
}

void TcpClient::receive(std::vector<unsigned char>& into, std::size_t limit)
{
    std::array<unsigned char, 4096> chunk;
    std::size_t taken = 0;
    // Reads until limit bytes, no more data, or the end of the connection; close sets Closed and
    // so ends the loop. A zero read means the peer shut down, and EINTR is retried. With a limit
    // of 5000 and enough waiting, reads take 4096 and then 904 bytes.
    while (current == State::Connected && taken < limit) {
        const ssize_t size = ::recv(socket->descriptor, chunk.data(), std::min(chunk.size(), limit - taken), 0);
        if (size > 0) {
            into.insert(into.end(), chunk.begin(), chunk.begin() + size);
            taken += static_cast<std::size_t>(size);
        } else if (size == 0) {
            close(hostPortText(address) + " closed the connection");
        } else if (wouldBlock(errno)) {
            return;
        } else if (errno != EINTR) {
            close("the connection to " + hostPortText(address) + " failed: " + std::strerror(errno));
        }
    }
}

void TcpClient::send(std::span<const unsigned char> bytes)
{
    // Bytes sent while Closed are dropped; while Connecting they are queued for poll to flush.
    if (current == State::Closed) {
        return;
    }
    std::vector<unsigned char>& unsent = socket->unsent;
    unsent.insert(unsent.end(), bytes.begin(), bytes.end());
    // Past MostUnsentBytes the connection closes and the queue is dropped.
    if (unsent.size() > MostUnsentBytes) {
        close(hostPortText(address) + " reads nothing of what is sent (" + std::to_string(unsent.size()) +
              " bytes wait)");
        return;
    }
    flush();
}

void TcpClient::flush()
{
    std::vector<unsigned char>& unsent = socket->unsent;
    while (current == State::Connected && !unsent.empty()) {
        // MSG_NOSIGNAL turns a dead peer into EPIPE instead of a signal. A partial send drops only
        // what went out: 3000 queued and 2048 sent leave 952.
        const ssize_t size = ::send(socket->descriptor, unsent.data(), unsent.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (size > 0) {
            unsent.erase(unsent.begin(), unsent.begin() + size);
        } else if (size == 0 || wouldBlock(errno)) {
            return;
        } else if (errno != EINTR) {
            close("the connection to " + hostPortText(address) + " failed: " + std::strerror(errno));
        }
    }
}

void TcpClient::close(const std::string& why)
{
    socket->closeDescriptor();
    // The endpoints stay, so connect can start over later.
    socket->unsent.clear();
    current = State::Closed;
    lastProblem = why;
}

} // namespace platform
