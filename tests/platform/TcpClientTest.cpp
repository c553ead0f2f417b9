/*
 * Checks HOST:PORT parsing and the TCP client against a local fake server. Good addresses must
 * parse and print back as typed. Bad ones must fail with an error that quotes the text and says
 * what is wrong. The client tests drive the client as a frame loop would: pollUntil calls poll
 * every millisecond until a condition holds, and that condition does the flushing and receiving. A
 * close by the server and a refused connection must both leave the client Closed, with a problem
 * that names the address.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/TcpClient.h"
#include "support/FakeSyncEditor.h"

namespace {

using platform::HostPort;
using platform::TcpClient;
using testing::HasSubstr;

struct GoodAddress {
    const char* text;
    HostPort parsed;
};

// IPv6 hosts come in brackets and are stored without them; ports 1 and 65535 are the accepted
// bounds.
const GoodAddress goodAddresses[] = {
    {"127.0.0.1:1338", {"127.0.0.1", 1338}}, {"localhost:1338", {"localhost", 1338}},
    {"[::1]:1338", {"::1", 1338}},           {"editor.example:1", {"editor.example", 1}},
    {"host:65535", {"host", 65535}},
};

TEST(HostPort, ReadsHostAndPort)
{
    for (const GoodAddress& good : goodAddresses) {
        std::string error;
        EXPECT_EQ(platform::parseHostPort(good.text, error), good.parsed) << good.text << ": " << error;
        // Written back as it would be typed.
        EXPECT_EQ(platform::hostPortText(good.parsed), good.text);
    }
}

struct BadAddress {
    const char* text;
    const char* why;
};

// Ports must be plain digits from 1 to 65535. A sign, a trailing space, a letter inside, 0, 65536
// and a value beyond any 64-bit integer all fail with the same reason. A bare IPv6 host must be
// bracketed.
const BadAddress badAddresses[] = {
    {"localhost", "no ':'"},
    {"", "no ':'"},
    {"localhost:", "1 to 65535"},
    {":1338", "host is empty"},
    {"[]:1338", "host is empty"},
    {"host:0", "1 to 65535"},
    {"host:65536", "1 to 65535"},
    {"host:18446744073709551617", "1 to 65535"},
    {"host:-1", "1 to 65535"},
    {"host:+1", "1 to 65535"},
    {"host:13a8", "1 to 65535"},
    {"host:1338 ", "1 to 65535"},
    {"::1:1338", "in brackets"},
    {"[::1:1338", "no ']'"},
    {"[::1]1338", "':' and the port"},
    {"[::1]", "':' and the port"},
};

TEST(HostPort, RefusesWhatIsNotHostColonPortNamingTheValue)
{
    for (const BadAddress& bad : badAddresses) {
        std::string error;
        EXPECT_EQ(platform::parseHostPort(bad.text, error), std::nullopt) << bad.text;
        // Appended: GCC 12 takes a literal + string sum for an overlap.
        std::string named(1, '"');
        // Builds the quoted part, for example "host:0" is not HOST:PORT.
        named.append(bad.text).append("\" is not HOST:PORT");
        EXPECT_THAT(error, HasSubstr(named));
        EXPECT_THAT(error, HasSubstr(bad.why)) << bad.text;
    }
}

constexpr auto Patience = std::chrono::seconds(10);

// Polls as a frame loop would, until `done` or the patience runs out.
bool pollUntil(TcpClient& client, const std::function<bool()>& done)
{
    // The deadline is ten seconds from the call. done is checked before each poll, so a condition
    // that already holds returns at once.
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // A timeout; the caller's ASSERT reports it.
            return false;
        }
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<unsigned char> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST(TcpClient, ExchangesBytesWithAServerByName)
{
    FakeSyncEditor server;
    TcpClient client({"localhost", server.port()});
    EXPECT_EQ(client.state(), TcpClient::State::Closed);
    client.connect();
    // Sent before the connection is made: kept until it is.
    client.send(bytesOf("hello, synctracker!"));
    std::vector<unsigned char> received;
    // Each pass flushes queued bytes and collects what arrived; 12 is the length of "hello,
    // demo!". It also stops on Closed, so a failed connection does not wait out the patience.
    ASSERT_TRUE(pollUntil(client, [&] {
        client.flush();
        client.receive(received, 1024);
        return received.size() >= 12 || client.state() == TcpClient::State::Closed;
    })) << client.problem();
    EXPECT_EQ(std::string(received.begin(), received.end()), "hello, demo!");
    // An empty problem means no error was recorded.
    EXPECT_EQ(client.problem(), "");

    server.dropClient();
    ASSERT_TRUE(pollUntil(client, [&] {
        client.receive(received, 1024);
        return client.state() == TcpClient::State::Closed;
    }));
    // The problem names the peer by host and port.
    EXPECT_EQ(client.problem(), "localhost:" + std::to_string(server.port()) + " closed the connection");
    // The fake server saw nothing wrong on its side.
    EXPECT_THAT(server.problems(), testing::IsEmpty());
}

TEST(TcpClient, TellsWhoRefusedTheConnection)
{
    // A port that nothing listens on once its server is gone.
    const std::uint16_t port = FakeSyncEditor().port();
    // The temporary server is gone by now, so this port refuses connections.
    TcpClient client({"127.0.0.1", port});
    client.connect();
    ASSERT_TRUE(pollUntil(client, [&] { return client.state() == TcpClient::State::Closed; }));
    EXPECT_THAT(client.problem(), HasSubstr("cannot connect to 127.0.0.1:" + std::to_string(port)));
    std::vector<unsigned char> received;
    client.receive(received, 1024);
    client.send(bytesOf("ignored"));
    // Once the client is closed, receive yields nothing and send is ignored without failing.
    EXPECT_TRUE(received.empty());
}

} // namespace
