// The driver's shared state and its two message routines.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Base/stop.h"

sDxvid_state dxvid;

namespace {

// One shared text, as every message is made and used at once.
char message_text[256];

void format_message(int32_t with_name, const char* format, va_list args) {
    std::vsnprintf(message_text, sizeof message_text, format, args);
    if (with_name) {
        size_t used = std::strlen(message_text);
        std::snprintf(message_text + used, sizeof message_text - used, ": %s",
                      dx_error_name(dxvid.last_result));
    }
    debug_log("DXVID", "%s", message_text);
}

}  // namespace

void dxvid_error(int32_t with_name, const char* format, ...) {
    va_list args;
    va_start(args, format);
    format_message(with_name, format, args);
    va_end(args);
    stop("%s", message_text);
}

int32_t dxvid_report(int32_t with_name, const char* format, ...) {
    va_list args;
    va_start(args, format);
    format_message(with_name, format, args);
    va_end(args);
    return 0;
}

void dxvid_reset_for_tests() {
    dxvid = sDxvid_state{};
}
