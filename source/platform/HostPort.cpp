/*
 * Parses and writes the HOST:PORT form of an address. parseHostPort takes the host from inside
 * brackets for IPv6, or from before the only colon, then hands the text after that colon to
 * portNumber; every rejection goes through failed, which puts a message quoting the input into
 * error. hostPortText writes the reverse, adding brackets whenever the host holds a colon.
 */
#include "platform/HostPort.h"

#include <algorithm>
#include <utility>

// Kept apart from TcpClient so that the page, which has no sockets, still reads the same values.
namespace platform {
namespace {

constexpr std::uint32_t LargestPort = 65535;

// "1338" gives 1338; "", "+80", "0", "65536" and "123456" give nullopt.
std::optional<std::uint16_t> portNumber(std::string_view digits)
{
    // More digits than 65535 has would overflow before the range check.
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // Zero is rejected, so a valid port is always 1 to 65535.
    if (value == 0 || value > LargestPort) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<HostPort> failed(std::string_view text, const std::string& why, std::string& error)
{
    // Appended piece by piece: GCC 12 takes a literal + string sum for an overlap.
    std::string message(1, '"');
    message.append(text).append("\" is not HOST:PORT: ").append(why);
    error = std::move(message);
    return std::nullopt;
}

} // namespace

std::optional<HostPort> parseHostPort(std::string_view text, std::string& error)
{
    std::string_view host;
    std::string_view rest;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) {
            return failed(text, "the '[' of an IPv6 address has no ']'", error);
        }
        // For "[::1]:1338" close is 4, so host is "::1" and rest ":1338"; "[]:80" leaves an empty
        // host, rejected below.
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
        if (!rest.starts_with(':')) {
            return failed(text, "a ':' and the port should follow the ']'", error);
        }
    } else {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) {
            return failed(text, "it has no ':' and port", error);
        }
        // A second colon outside brackets, as in "::1:80", marks an unbracketed IPv6 address that
        // cannot be split.
        if (text.find(':', colon + 1) != std::string_view::npos) {
            return failed(text, "an IPv6 address goes in brackets, as in [::1]:1338", error);
        }
        host = text.substr(0, colon);
        // rest keeps its colon here, as in the bracket branch, so the port is always rest after
        // its first character.
        rest = text.substr(colon);
    }
    if (host.empty()) {
        return failed(text, "the host is empty", error);
    }
    const std::optional<std::uint16_t> port = portNumber(rest.substr(1));
    if (!port) {
        return failed(text, "the port should be a number from 1 to 65535", error);
    }
    return HostPort{std::string(host), *port};
}

std::string hostPortText(const HostPort& address)
{
    const bool ipv6 = address.host.find(':') != std::string::npos;
    std::string text;
    if (ipv6) {
        text.append("[").append(address.host).append("]");
    } else {
        text.append(address.host);
    }
    return text.append(":").append(std::to_string(address.port));
}

} // namespace platform
