// The texts of the library: parameter texts, service packets and the "tenserv.ini" file.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "Platform/OnlineService.h"
#include "Platform/Paths.h"

namespace {
// Opens and closes a value, and is written twice inside one. online_param and tenUtGetStringParam
// share it, so what the first writes the second can read back.
constexpr char kQuote = '\'';

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "\n" and "\\" in a configuration value; any other backslash stays as it is.
std::string Unescape(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // The bound on i + 1 lets a lone backslash at the end of the value stay as it is.
        if (value[i] == '\\' && i + 1 < value.size() &&
            (value[i + 1] == 'n' || value[i + 1] == '\\')) {
            out += value[i + 1] == 'n' ? '\n' : '\\';
            // Skips the second character of the pair, so two backslashes and an n give one
            // backslash and an n, not a newline.
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}
}  // namespace

// The key goes out unchanged, so it must hold no blank or quote if it is to be found again. Key
// name with value it's gives name 'it''s'.
std::string online_param(std::string_view key, std::string_view value) {
    std::string out(key);
    out += ' ';
    out += kQuote;
    for (char c : value) {
        if (c == kQuote) out += kQuote;
        out += c;
    }
    out += kQuote;
    return out;
}

int32_t tenUtGetStringParam(const char* params, const char* key, char* out, int32_t max) {
    if (!params || !key || !*key || !out || max <= 0) return kTenErrBadArgument;
    // Emptied before the scan, so each kTenErrNoParam below leaves an empty string behind.
    out[0] = '\0';
    const std::string_view text(params), wanted(key);
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlank(text[at])) ++at;
        size_t keyEnd = at;
        while (keyEnd < text.size() && !IsBlank(text[keyEnd]) && text[keyEnd] != kQuote) ++keyEnd;
        std::string_view name = text.substr(at, keyEnd - at);
        // Reached by blanks at the end of the text, or by a quote with no key before it.
        if (name.empty()) return kTenErrNoParam;
        at = keyEnd;
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (at >= text.size() || text[at] != kQuote) {
            // A key without a quoted value: the text is not ours to guess at.
            return kTenErrNoParam;
        }
        ++at;
        std::string value;
        bool closed = false;
        // The values of other keys are read through too, so a word inside a quoted value is never
        // taken for a key.
        while (at < text.size()) {
            if (text[at] == kQuote) {
                // In 'a''b' the doubled quote is one quote of the value, giving a'b; a single
                // quote ends it.
                if (at + 1 < text.size() && text[at + 1] == kQuote) {
                    value += kQuote;
                    at += 2;
                    continue;
                }
                ++at;
                closed = true;
                break;
            }
            value += text[at++];
        }
        if (!closed) return kTenErrNoParam;
        // The first match wins, and the text after it is not checked.
        if (name == wanted) {
            // One byte is kept for the zero: with max 4, abcdef comes back as abc, still with
            // kTenOk.
            size_t n = std::min(value.size(), size_t(max - 1));
            std::memcpy(out, value.data(), n);
            out[n] = '\0';
            return kTenOk;
        }
    }
    return kTenErrNoParam;
}

std::vector<uint8_t> online_service_packet(uint16_t command, std::string_view text,
                                           uint16_t value) {
    // Low byte first on any machine: 0x0102 goes out as 02 01.
    std::vector<uint8_t> out = {uint8_t(command & 0xFF), uint8_t(command >> 8)};
    // Only the quit packet carries value, between the command and the text.
    if (command == kTenServiceQuit) {
        out.push_back(uint8_t(value & 0xFF));
        out.push_back(uint8_t(value >> 8));
    }
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return out;
}

bool online_read_config(const std::filesystem::path& file, sTenConfig* out, std::string* why) {
    if (!out) return false;
    // Opened as any data file: a named pipe put there would hold the start for ever, and a
    // huge file is no configuration.
    std::string text;
    if (!paths_read_file(file, kTenConfigMaxBytes, &text, why)) return false;
    std::istringstream in(text);
    // Filled apart and moved out at the end, so a refused file leaves *out untouched.
    sTenConfig c;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view l = Trim(line);
        if (l.empty() || l.front() == '#') continue;
        // Splits at the first equals sign, so a value may hold more of them.
        size_t eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = Trim(l.substr(0, eq));
        // Trimmed before unescaping, so a newline written as \n at either end survives.
        std::string value = Unescape(Trim(l.substr(eq + 1)));
        if (key == "action")
            c.action = value;
        else if (key == "player")
            c.player = value;
        else if (key == "gameoptions")
            c.gameOptions = value;
        else if (key == "playeroptions")
            c.playerOptions = value;
        else if (key == "address")
            c.address = value;
        else if (key == "port")
            c.port = value;
        else if (key == "vtaddr")
            c.vtaddr = value;
        else if (key == "playerid") {
            char* end = nullptr;
            long id = std::strtol(value.c_str(), &end, 10);
            // The first test catches an empty value, the second a tail such as 12x.
            if (end == value.c_str() || *end != '\0' || id < 0 || id > INT32_MAX) return false;
            c.playerId = int32_t(id);
        }
    }
    *out = std::move(c);
    return true;
}
