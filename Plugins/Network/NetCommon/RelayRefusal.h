#pragma once
// The match server's line to a player whose messages it refused to pass on (object updates that
// found no room in the relay allowances): a chat of the session from the server, outside the
// game's messages, so every client still reads the game's messages as before. It says how many
// were refused since the last such line, and the type and object id of the last of them.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kRelayRefusedPrefix = "REFUSED RELAY ";

inline std::string RelayRefusalText(uint32_t count, uint8_t type, uint32_t netId) {
    return std::string(kRelayRefusedPrefix) + std::to_string(count) + " " +
           std::to_string(unsigned(type)) + " " + std::to_string(netId);
}

// False when the text is not such a line.
inline bool ParseRelayRefusal(std::string_view text, uint32_t* count, uint8_t* type,
                              uint32_t* netId) {
    if (text.substr(0, kRelayRefusedPrefix.size()) != kRelayRefusedPrefix) return false;
    const char* at = text.data() + kRelayRefusedPrefix.size();
    const char* end = text.data() + text.size();
    uint32_t values[3];
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at == end || *at != ' ') return false;
            ++at;
        }
        auto [next, error] = std::from_chars(at, end, values[i]);
        if (error != std::errc()) return false;
        at = next;
    }
    if (at != end || values[1] > 0xFF) return false;
    *count = values[0];
    *type = uint8_t(values[1]);
    *netId = values[2];
    return true;
}
