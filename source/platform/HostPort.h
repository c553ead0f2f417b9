#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct HostPort {
    // A name or a numeric address, an IPv6 one without its brackets.
    std::string host;
    std::uint16_t port = 0;

    bool operator==(const HostPort&) const = default;
};

// "HOST:PORT", "[IPV6]:PORT"; the port 1 to 65535. Nothing is resolved here. nullopt with why,
// naming the value, in `error`.
std::optional<HostPort> parseHostPort(std::string_view text, std::string& error);

// How a HostPort is written for a person: "localhost:1338", "[::1]:1338".
std::string hostPortText(const HostPort& address);

} // namespace platform
