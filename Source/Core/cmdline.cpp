// Splitting the command line and the engine's options.
#include "Source/Core/cmdline.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/gfx.h"
#include "Source/Core/engine.h"
#include "Source/Base/stop.h"

// Cuts the command line into words and turns them into settings that later start-up steps read.
// parse_command_line hands a word to parse_option, or straight to the application's word hook when
// the value-due hook claims it. parse_option chooses by the letter after the dash and passes
// letters with several forms to the option helpers. Results go into engine_options or the
// requested display mode, so parsing has to come before engine_init. Words apply in order: a later
// one overwrites a field set by an earlier one.
sEngine_options engine_options = {0, kGroundModeAutomatic, 0, 8, ""};

namespace {

// Seven digits give at most 9999999, so atoi cannot overflow a 32-bit int.
constexpr int kMaxResolutionDigits = 7;

// toupper is defined for unsigned char values and EOF; without the cast a negative char would be
// undefined behaviour.
char upper(char c) {
    return char(std::toupper(static_cast<unsigned char>(c)));
}

int option_debug(const char* word) {
    // A bare "-D" leaves text on the terminating zero, which falls to the default case and stops.
    const char* text = word + 2;  // after "-D"
    int bits = 0;
    switch (upper(text[0])) {
        case 'C':
            bits = 2;
            break;
        case 'D':
            bits = 1;
            break;
        case 'L':
            bits = 4;
            break;
        case 'O':
            bits = 16;
            break;
        case 'S':
            bits = 8;
            break;
        case 'F':
        case 'P':
            return 1;
        default:
            stop("Unknown debug option -D%s", text);
    }
    // The rest of the word becomes debug_log's first argument: "-DCnet" passes "net" with bits 2,
    // "-DC" passes null. The bits go into this log line and are not stored.
    const char* rest = text[1] ? text + 1 : nullptr;
    debug_log(rest, "debug channels %d", bits);
    return 1;
}

// Unlike the debug and video options, an unknown letter here is ignored and the word still counts
// as handled.
int option_driver_flags(const char* word, sDisplay_mode* mode) {
    const char* text = word + 2;  // after "-F"
    switch (upper(text[0])) {
        case 'C':
            mode->flags |= kDxModeCopyBlend;
            break;
        case 'D':
            // The name is cut to 31 characters so that its terminating zero fits.
            std::snprintf(engine_options.card_workaround, sizeof engine_options.card_workaround,
                          "%s", text + 1);
            // Installed now, before the display driver looks at the card's capabilities; an
            // unknown name installs nothing.
            dxvid_card_quirk(engine_options.card_workaround);
            break;
        case 'F':
            app_hooks.no_startup_bitmap = 1;
            break;
        case 'I':
            mode->flags &= ~kModeGdiKept;
            break;
        case 'M':
            mode->flags |= kDxModeNoMipmaps;
            break;
        case 'P':
            mode->flags |= kDxModeRampPalette;
            break;
        case 'R':
            mode->flags |= kDxModeRampModel;
            break;
        case 'S':
            mode->flags |= kDxModeSystemTarget;
            break;
        case 'T': {
            // atoi yields 0 for a missing number, so "-FT" and "-FT40" both keep the size already
            // set, while "-FT16" stores 16.
            int size = std::atoi(text + 1);
            if (size >= 2 && size <= 32) engine_options.material_ramp_size = size;
            break;
        }
        case 'V':
            mode->flags |= kDxModeVideoTarget;
            break;
        default:
            break;
    }
    return 1;
}

int option_ground(const char* word) {
    const char* text = word + 2;  // after "-G"
    switch (upper(text[0])) {
        case 'M': {
            // Refused here, as a bad size is: the terrain would only refuse it at the first
            // flight, after the menus.
            const int mode = upper(text[1]) - '0';
            // Just one character is read, so "-GM31" means mode 3. A bare "-GM" gives 0 - 48 =
            // -48, which the lower bound catches.
            if (mode < 0 || mode > kGroundModeHighest)
                stop("Ground mode option not understood: %s (the modes are 0 to %d)", word,
                     int(kGroundModeHighest));
            engine_options.ground_mode = mode;
            break;
        }
        case 'T':
            engine_options.ground_texture = 1;
            break;
        default:
            break;
    }
    return 1;
}

// "-RX<width><one separator><height>": two digit runs of at most seven digits.
bool parse_free_resolution(const char* text, int32_t* width, int32_t* height) {
    // For "800x600" the 'x' moves reading from the first run to the second, giving "800" and
    // "600". A second separator ends the scan: "640x480z" is accepted, but "800xx600" leaves the
    // second run empty.
    std::string runs[2];
    int run = 0;
    for (const char* p = text; *p; ++p) {
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            if (runs[run].size() == kMaxResolutionDigits) return false;
            runs[run] += *p;
        } else if (run == 0) {
            run = 1;
        } else {
            break;
        }
    }
    *width = std::atoi(runs[0].c_str());
    *height = std::atoi(runs[1].c_str());
    // An empty run converts to 0, so this test refuses missing numbers as well as typed zeros.
    return *width != 0 && *height != 0;
}

// The preset is chosen by a single character and the rest of the word is not read: "-R800" means
// the same as "-R8".
int option_resolution(const char* word, sDisplay_mode* mode) {
    struct sSize {
        char letter;
        int32_t width, height;
    };
    static constexpr sSize kSizes[] = {{'1', 1024, 768}, {'3', 320, 200}, {'4', 400, 300},
                                       {'5', 512, 384},  {'6', 640, 480}, {'8', 800, 600},
                                       {'N', 512, 480},  {'n', 512, 480}};
    char letter = word[2];  // as typed: digits have no case
    for (const sSize& size : kSizes) {
        if (letter != 0 && letter == size.letter) {
            mode->width = size.width;
            mode->height = size.height;
            return 1;
        }
    }
    if (letter == 'X' || letter == 'x') {
        int32_t width = 0, height = 0;
        if (!parse_free_resolution(word + 3, &width, &height)) {
            stop("Resolution option not understood: %s", word);
        }
        // The mode is written after the whole size has parsed, so a refused size leaves the
        // request unchanged.
        mode->width = width;
        mode->height = height;
        return 1;
    }
    stop("Unknown resolution option: %s", word);
}

int option_video(const char* word, sDisplay_mode* mode) {
    const char* text = word + 2;  // after "-V"
    switch (upper(text[0])) {
        case 'S':
            mode->type = kScreenSoftware;
            return 1;
        case 'A':
            mode->type = kScreenAlt;
            return 1;
        case 'F':
            mode->type = kScreenGlide;
            return 1;
        case 'D':
            mode->type = kScreenDirect3D;
            // The hardware and ramp flags exclude each other: each letter sets one and clears the
            // other, and "-VD" with neither letter clears both, undoing an earlier "-VDH".
            switch (upper(text[1])) {
                case 'H':
                    mode->flags = (mode->flags | kDxModeHardware) & ~kDxModeRamp;
                    break;
                case 'M':
                    mode->flags = (mode->flags | kDxModeRamp) & ~kDxModeHardware;
                    break;
                default:
                    mode->flags &= ~(kDxModeHardware | kDxModeRamp);
                    break;
            }
            return 1;
        case 'R':
            // "-VRR" also fixes size and depth, but later words can still change them: "-VRR -B"
            // ends as 640 x 480 at 8 bits. "-VR" without the second R falls through to the stop.
            if (upper(text[1]) == 'R') {
                mode->type = kScreenRealRes;
                mode->width = 640;
                mode->height = 480;
                mode->bits = 16;
                return 1;
            }
            break;
        default:
            break;
    }
    stop("Unrecognised video mode option -V%s", text);
}

}  // namespace

// Engine options return 1; a hook's result is passed on unchanged, so the application can end the
// parse with 0. The word must not be empty, because word[1] is read after the dash.
int parse_option(const char* word) {
    if (word[0] != '-' && word[0] != '/') {
        if (!app_hooks.word_hook) stop("Unknown option on command line %s", word);
        return app_hooks.word_hook(word);
    }
    sDisplay_mode* mode = engine_requested_mode();
    switch (upper(word[1])) {
        case 'B':
            mode->bits = 8;
            return 1;
        // Accepted without effect, so that the letter does not reach the option hook.
        case 'C':
            return 1;
        case 'D':
            return option_debug(word);
        case 'F':
            return option_driver_flags(word, mode);
        case 'G':
            return option_ground(word);
        case 'M':
            // The number is logged and changes no setting.
            debug_log(nullptr, "Redudcing by %dk", std::atoi(word + 2));
            return 1;
        case 'N':
            return 1;
        case 'R':
            return option_resolution(word, mode);
        case 'T': {
            // Negative or huge counts would become shift counts in the surface readers.
            long count = std::atol(word + 2);
            // "-T20" is stored as 16 and "-T-3" as 0; a missing number also reads as 0.
            engine_options.texture_reduction =
                int32_t(count < 0                      ? 0
                        : count > kMaxTextureReduction ? kMaxTextureReduction
                                                       : count);
            return 1;
        }
        case 'V':
            return option_video(word, mode);
        case 'W':
            mode->flags &= ~kModeFullScreen;
            return 1;
        case '~':
            mode->flags |= kDxModeKeepWindow;
            return 1;
        default:
            break;
    }
    if (!app_hooks.option_hook) stop("Unknown option on command line %s", word);
    // The option hook gets the word without its dash, "Kfast" for "-Kfast", whereas the word hook
    // gets the word whole.
    return app_hooks.option_hook(word + 1);
}

// Null or blank text counts as success. Quotes have no meaning here: a blank inside them still
// splits the word.
int parse_command_line(const char* text) {
    if (!text) return 1;
    const char* p = text;
    std::string word;
    while (*p) {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        // Trailing blanks end here; otherwise an empty word would reach parse_option.
        if (!*p) break;
        const char* start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
        // The same string is refilled for each word, so a hook that wants to keep the text must
        // copy it.
        word.assign(start, p);
        // Asked again before each word, because the word just handled may be the one that wants a
        // value.
        const bool value =
            app_hooks.value_due_hook && app_hooks.value_due_hook() && app_hooks.word_hook;
        if ((value ? app_hooks.word_hook(word.c_str()) : parse_option(word.c_str())) == 0) return 0;
    }
    return 1;
}

void cmdline_reset_for_tests() {
    engine_options = {0, kGroundModeAutomatic, 0, 8, ""};
}
