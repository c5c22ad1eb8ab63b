// A briefing file's bytes through the line reader that the briefing argument uses.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Plugins/PhraseBook/PhraseBook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
    std::string text;
    phrase_append_briefing_lines(file, &text);
    // Line ends become single line feeds: the text never outgrows the file.
    if (text.size() > size) __builtin_trap();
    return 0;
}
