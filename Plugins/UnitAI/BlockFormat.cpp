#include "Plugins/UnitAI/BlockFormat.h"

#include "Plugins/UnitAI/CommandTable.h"

bool ReadAITextLength(const char* at, size_t left, int32_t* bytes, size_t* used) {
    // "s(" then at least one digit, then ")".
    if (left < 4 || at[0] != 's' || at[1] != '(') return false;
    int32_t value = 0;
    size_t i = 2;
    for (; i < left && at[i] >= '0' && at[i] <= '9'; ++i) {
        value = value * 10 + (at[i] - '0');
        // No text field may be longer than a parsed block.
        if (value > kAIParseBlockBytes) return false;
    }
    if (i == 2 || i >= left || at[i] != ')') return false;
    *bytes = value;
    *used = i + 1;
    return true;
}
