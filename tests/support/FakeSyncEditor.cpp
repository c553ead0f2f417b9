/*
 * Plays the editor's side of the sync protocol on loopback TCP for tests. The constructor binds a
 * non-blocking listener, makes a wake pipe and starts a thread running serve. That thread polls
 * the pipe, the listener and at most one client, and a newly accepted client replaces the old one.
 * Incoming bytes are buffered under the mutex; the greeting is checked and answered with reply,
 * then SetRow and GetTrack commands are parsed into rows and requests. Each change notifies
 * changed, which wakes the test thread's waitFor calls. The send methods write the bytes built by
 * the static helpers to the greeted client.
 */
#include "support/FakeSyncEditor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {

// The player must send this first, and reply goes back once all of it has arrived.
constexpr std::string_view Greeting = "hello, synctracker!";
constexpr unsigned char GetTrack = 2;
constexpr unsigned char SetRow = 3;
// Longer than any script's track name: a player sending this is broken.
constexpr std::uint32_t LongestTrackName = 4096;
// How long a send waits for a player that reads nothing.
constexpr int SendPatienceMilliseconds = 5000;

void putBigEndian(std::vector<unsigned char>& bytes, std::uint32_t value)
{
    // Most significant byte first: 0x01020304 goes out as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
}

std::uint32_t bigEndian(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

std::runtime_error listenFailure(std::uint16_t port, const char* step)
{
    // Reads errno, so it must be built right after the failing call, before anything else can
    // change errno.
    return std::runtime_error("the fake sync editor cannot listen on 127.0.0.1:" + std::to_string(port) + " (" +
                              step + "): " + std::strerror(errno));
}

int listenOn(std::uint16_t port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        throw listenFailure(port, "socket");
    }
    // A test that starts the editor again on its old port must not wait for the kernel.
    const int reuse = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failing listen is also reported under the step "bind".
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(socket, 4) != 0) {
        // The failure is built before close so that it reports the errno of the call that failed.
        const std::runtime_error failure = listenFailure(port, "bind");
        ::close(socket);
        throw failure;
    }
    return socket;
}

std::uint16_t portOf(int socket)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    // When the requested port is 0, the kernel picks one, and this reads it back.
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// False when the peer took nothing for a while or failed.
bool sendAll(int socket, const unsigned char* bytes, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test program.
        const ssize_t sent = ::send(socket, bytes, size, MSG_NOSIGNAL);
        if (sent > 0) {
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        pollfd writable{socket, POLLOUT, 0};
        // Waits up to 5 s for room in the send buffer. A timeout or poll error gives false, and
        // part of the message may already have gone.
        if (::poll(&writable, 1, SendPatienceMilliseconds) <= 0) {
            return false;
        }
    }
    return true;
}

} // namespace

FakeSyncEditor::FakeSyncEditor() : FakeSyncEditor(Options{}) {}

FakeSyncEditor::FakeSyncEditor(Options options) : reply(std::move(options.reply))
{
    listener = listenOn(options.port);
    listeningPort = portOf(listener);
    int wake[2];
    // The pipe lets the destructor wake serve's poll at once, instead of waiting out its
    // one-second timeout.
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        const std::runtime_error failure = listenFailure(options.port, "pipe");
        ::close(listener);
        throw failure;
    }
    wakeRead = wake[0];
    wakeWrite = wake[1];
    // The thread starts last, because serve uses every descriptor immediately.
    server = std::thread(&FakeSyncEditor::serve, this);
}

FakeSyncEditor::~FakeSyncEditor()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    const char stop = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &stop, 1);
    // Join comes before any descriptor closes, so the thread never polls a closed or reused
    // descriptor.
    server.join();
    closeClient();
    for (const int descriptor : {listener, wakeRead, wakeWrite}) {
        ::close(descriptor);
    }
}

void FakeSyncEditor::serve()
{
    for (;;) {
        int connected = -1;
        {
            const std::lock_guard lock(mutex);
            if (stopping) {
                return;
            }
            // Only this thread closes the client, so the descriptor stays its own while polled.
            connected = client;
        }
        // While there is no client, connected is −1, and poll ignores an entry with a negative
        // descriptor.
        std::array<pollfd, 3> watched{{{wakeRead, POLLIN, 0}, {listener, POLLIN, 0}, {connected, POLLIN, 0}}};
        // The one-second timeout also brings the loop back to check stopping.
        if (::poll(watched.data(), watched.size(), 1000) <= 0) {
            continue;
        }
        if (watched[0].revents != 0) {
            // Drains every wake byte so the pipe does not stay readable and spin the loop.
            std::array<char, 16> drained;
            while (::read(wakeRead, drained.data(), drained.size()) > 0) {
            }
        }
        if (watched[1].revents != 0) {
            acceptClient();
        }
        if (watched[2].revents != 0) {
            readClient();
        }
    }
}

void FakeSyncEditor::acceptClient()
{
    const int accepted = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted < 0) {
        return;
    }
    // Commands go out as they are asked for, as the editor's do.
    const int noDelay = 1;
    setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    const std::lock_guard lock(mutex);
    // A new connection drops the old one and resets the greeting state.
    closeClient();
    client = accepted;
    changed.notify_all();
}

void FakeSyncEditor::readClient()
{
    // The mutex is held for the whole read, so the test thread never sees half-parsed state.
    const std::lock_guard lock(mutex);
    std::array<unsigned char, 4096> chunk;
    for (;;) {
        // The socket is non-blocking, so reading goes on until EAGAIN. An EINTR falls through
        // every branch and simply tries again.
        const ssize_t size = ::recv(client, chunk.data(), chunk.size(), 0);
        if (size > 0) {
            received.insert(received.end(), chunk.begin(), chunk.begin() + size);
        } else if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else if (size == 0 || errno != EINTR) {
            // What came before the close still counts.
            readCommands();
            closeClient();
            return;
        }
    }
    readCommands();
}

void FakeSyncEditor::readCommands()
{
    if (client < 0) {
        return;
    }
    if (!greeted) {
        // Only the bytes received so far are compared. A partial greeting such as "hello" stays
        // buffered, while a wrong prefix is rejected at once.
        const std::size_t size = std::min(received.size(), Greeting.size());
        if (!std::equal(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(size), Greeting.begin())) {
            reject("the player greeted with \"" + std::string(received.begin(), received.end()) + "\"");
            return;
        }
        if (size < Greeting.size()) {
            return;
        }
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(size));
        // Whether the reply was sent is not checked.
        sendAll(client, reinterpret_cast<const unsigned char*>(reply.data()), reply.size());
        greeted = true;
        ++greetings;
        changed.notify_all();
    }
    while (!received.empty()) {
        if (received[0] != GetTrack && received[0] != SetRow) {
            reject("the player sent unknown command " + std::to_string(received[0]));
            return;
        }
        // Each command is one byte followed by a 4-byte number, and a shorter buffer waits for
        // more.
        if (received.size() < 5) {
            return;
        }
        const std::uint32_t number = bigEndian(received.data() + 1);
        std::size_t size = 5;
        if (received[0] == SetRow) {
            // SetRow carries only the row. GetTrack carries a name length and then the name: 02 00
            // 00 00 03 'a' 'b' 'c' records "abc" and consumes 8 bytes.
            rows.push_back(number);
        } else if (number > LongestTrackName) {
            reject("the player asked for a track with a name of " + std::to_string(number) + " bytes");
            return;
        } else if (received.size() < 5 + number) {
            return;
        } else {
            requests.emplace_back(received.begin() + 5, received.begin() + 5 + number);
            size += number;
        }
        received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(size));
        changed.notify_all();
    }
}

void FakeSyncEditor::reject(const std::string& problem)
{
    failures.push_back(problem);
    // The player sees its connection close.
    closeClient();
}

void FakeSyncEditor::closeClient()
{
    if (client >= 0) {
        ::close(client);
    }
    // Resets even when there was no client, and notifies so that waitForDisconnect wakes.
    client = -1;
    greeted = false;
    received.clear();
    changed.notify_all();
}

std::vector<std::string> FakeSyncEditor::trackRequests() const
{
    const std::lock_guard lock(mutex);
    return requests;
}

std::vector<std::uint32_t> FakeSyncEditor::rowReports() const
{
    const std::lock_guard lock(mutex);
    return rows;
}

int FakeSyncEditor::greetedClients() const
{
    const std::lock_guard lock(mutex);
    return greetings;
}

bool FakeSyncEditor::clientConnected() const
{
    const std::lock_guard lock(mutex);
    return client >= 0 && greeted;
}

std::vector<std::string> FakeSyncEditor::problems() const
{
    const std::lock_guard lock(mutex);
    return failures;
}

bool FakeSyncEditor::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                               const Meanwhile& meanwhile)
{
    std::unique_lock lock(mutex);
    if (!meanwhile) {
        // The condition is always evaluated with the mutex held, so the lambdas below can read
        // client, greeted and the vectors.
        return changed.wait_for(lock, timeout, condition);
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // With meanwhile, this checks about once a millisecond. It releases the lock around
        // meanwhile and the sleep so that the serving thread can make progress.
        lock.unlock();
        meanwhile();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lock.lock();
    }
    return true;
}

bool FakeSyncEditor::waitForClient(std::chrono::milliseconds timeout, const Meanwhile& meanwhile)
{
    return waitUntil([this] { return client >= 0 && greeted; }, timeout, meanwhile);
}

bool FakeSyncEditor::waitForClients(int count, std::chrono::milliseconds timeout, const Meanwhile& meanwhile)
{
    return waitUntil([this, count] { return greetings >= count; }, timeout, meanwhile);
}

bool FakeSyncEditor::waitForTrackRequests(std::size_t count, std::chrono::milliseconds timeout,
                                          const Meanwhile& meanwhile)
{
    return waitUntil([this, count] { return requests.size() >= count; }, timeout, meanwhile);
}

bool FakeSyncEditor::waitForRowReports(std::size_t count, std::chrono::milliseconds timeout,
                                       const Meanwhile& meanwhile)
{
    return waitUntil([this, count] { return rows.size() >= count; }, timeout, meanwhile);
}

bool FakeSyncEditor::waitForDisconnect(std::chrono::milliseconds timeout, const Meanwhile& meanwhile)
{
    return waitUntil([this] { return client < 0; }, timeout, meanwhile);
}

bool FakeSyncEditor::sendRaw(const std::vector<unsigned char>& bytes)
{
    const std::lock_guard lock(mutex);
    // Gives false without a greeted client, or when sendAll fails.
    return client >= 0 && greeted && sendAll(client, bytes.data(), bytes.size());
}

bool FakeSyncEditor::setKey(std::uint32_t track, std::uint32_t row, float value, std::uint8_t interpolation)
{
    return sendRaw(setKeyBytes(track, row, value, interpolation));
}

bool FakeSyncEditor::deleteKey(std::uint32_t track, std::uint32_t row)
{
    return sendRaw(deleteKeyBytes(track, row));
}

bool FakeSyncEditor::setRow(std::uint32_t row)
{
    return sendRaw(setRowBytes(row));
}

bool FakeSyncEditor::pause(bool paused)
{
    return sendRaw(pauseBytes(paused));
}

bool FakeSyncEditor::saveTracks()
{
    return sendRaw(saveTracksBytes());
}

void FakeSyncEditor::dropClient()
{
    const std::lock_guard lock(mutex);
    // The serving thread sees the end and closes the descriptor itself.
    if (client >= 0) {
        shutdown(client, SHUT_RDWR);
    }
}

std::vector<unsigned char> FakeSyncEditor::setKeyBytes(std::uint32_t track, std::uint32_t row, float value,
                                                       std::uint8_t interpolation)
{
    // Command byte 0, track, row, the value's bits and interpolation: 14 bytes in all.
    std::vector<unsigned char> bytes{0};
    putBigEndian(bytes, track);
    putBigEndian(bytes, row);
    // The float goes out as its IEEE 754 bit pattern, big-endian: 1.0f is 3F 80 00 00.
    putBigEndian(bytes, std::bit_cast<std::uint32_t>(value));
    bytes.push_back(interpolation);
    return bytes;
}

std::vector<unsigned char> FakeSyncEditor::deleteKeyBytes(std::uint32_t track, std::uint32_t row)
{
    // Command byte 1, track and row: 9 bytes.
    std::vector<unsigned char> bytes{1};
    putBigEndian(bytes, track);
    putBigEndian(bytes, row);
    return bytes;
}

std::vector<unsigned char> FakeSyncEditor::setRowBytes(std::uint32_t row)
{
    std::vector<unsigned char> bytes{SetRow};
    putBigEndian(bytes, row);
    return bytes;
}

std::vector<unsigned char> FakeSyncEditor::pauseBytes(bool paused)
{
    // A command byte and a flag that is 1 when paused.
    return {4, static_cast<unsigned char>(paused ? 1 : 0)};
}

std::vector<unsigned char> FakeSyncEditor::saveTracksBytes()
{
    return {5};
}
