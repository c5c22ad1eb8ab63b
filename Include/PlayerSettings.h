#pragma once
// The player's own settings, chosen on the front end's options pages and kept between runs in
// the text file "useropts.txt" of the working folder, one "KEY: value" line each, in the line
// form of the other options files. The front end reads and writes it; SimHost reads the screen's
// size, the full-screen switch and the sound volume from it when it starts, before its command
// line, which has the last word. A line that names no key, or a value out of range, leaves the
// default: the file is the player's to edit.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Include/DataFileLines.h"

inline constexpr const char* kPlayerSettingsFile = "useropts.txt";

struct sScreenSize {
    int32_t width, height;
};
// The sizes the graphics page offers, the first the default: those of SimHost's "-R" options
// that the pages fit in.
inline constexpr sScreenSize kOfferedScreenSizes[] = {{640, 480}, {800, 600}, {1024, 768}};

struct sPlayerSettings {
    int32_t screenWidth = 640;
    int32_t screenHeight = 480;
    bool fullScreen = true;
    int32_t soundVolume = 100;    // percent of every sound the mixer plays
    int32_t musicVolume = 100;    // percent of the menus' music level
    bool keyboardRudder = false;  // ',' and '.' move the rudder axis from the start
};

inline constexpr std::string_view kSettingScreenWidth = "SCREEN WIDTH: ";
inline constexpr std::string_view kSettingScreenHeight = "SCREEN HEIGHT: ";
inline constexpr std::string_view kSettingFullScreen = "FULL SCREEN: ";
inline constexpr std::string_view kSettingSoundVolume = "SOUND VOLUME: ";
inline constexpr std::string_view kSettingMusicVolume = "MUSIC VOLUME: ";
inline constexpr std::string_view kSettingKeyboardRudder = "KEYBOARD RUDDER: ";

// The settings of the file's text; lines are normalised as the other key/value files' are, so
// keys are compared without regard to case.
inline sPlayerSettings ReadPlayerSettingsText(std::string_view text) {
    sPlayerSettings s;
    auto number = [](const char* value, int32_t low, int32_t high, int32_t* out) {
        char* end = nullptr;
        const long n = std::strtol(value, &end, 10);
        if (end != value && n >= low && n <= high) *out = int32_t(n);
    };
    auto flag = [&number](const char* value, bool* out) {
        int32_t n = -1;
        number(value, 0, 1, &n);
        if (n >= 0) *out = n == 1;
    };
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        char line[kDataLineChars];
        const size_t length = std::min<size_t>(end - at, sizeof line - 1);
        text.copy(line, length, at);
        line[length] = '\0';
        at = end + 1;
        DataLineNormalise(line);
        auto value = [&line](std::string_view key) {
            return DataLineHasKey(line, std::string(key).c_str()) ? line + key.size() : nullptr;
        };
        if (const char* v = value(kSettingScreenWidth)) {
            number(v, 640, 4096, &s.screenWidth);
        } else if ((v = value(kSettingScreenHeight))) {
            number(v, 480, 4096, &s.screenHeight);
        } else if ((v = value(kSettingFullScreen))) {
            flag(v, &s.fullScreen);
        } else if ((v = value(kSettingSoundVolume))) {
            number(v, 0, 100, &s.soundVolume);
        } else if ((v = value(kSettingMusicVolume))) {
            number(v, 0, 100, &s.musicVolume);
        } else if ((v = value(kSettingKeyboardRudder))) {
            flag(v, &s.keyboardRudder);
        }
    }
    return s;
}

inline std::string PlayerSettingsText(const sPlayerSettings& s) {
    std::string text;
    auto line = [&text](std::string_view key, int32_t value) {
        text.append(key).append(std::to_string(value)).append("\r\n");
    };
    line(kSettingScreenWidth, s.screenWidth);
    line(kSettingScreenHeight, s.screenHeight);
    line(kSettingFullScreen, s.fullScreen ? 1 : 0);
    line(kSettingSoundVolume, s.soundVolume);
    line(kSettingMusicVolume, s.musicVolume);
    line(kSettingKeyboardRudder, s.keyboardRudder ? 1 : 0);
    return text;
}

// SimHost's options that start the screen as the settings ask: put before the command line's own
// words, so that an "-R" or "-W" typed there still decides.
inline std::string PlayerSettingsStartWords(const sPlayerSettings& s) {
    std::string words;
    if (s.screenWidth != kOfferedScreenSizes[0].width ||
        s.screenHeight != kOfferedScreenSizes[0].height)
        words += "-RX" + std::to_string(s.screenWidth) + "x" + std::to_string(s.screenHeight);
    if (!s.fullScreen) words += words.empty() ? "-W" : " -W";
    return words;
}
