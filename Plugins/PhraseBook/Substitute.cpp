/*
 * Copies the text once from left to right, swapping placeholders for their fills; inserted text is
 * not scanned again, so a fill containing a placeholder cannot loop.
 */
#include "Plugins/PhraseBook/PhraseBook.h"

std::u16string phrase_substitute(const std::u16string& text,
                                 const std::vector<sPlaceholderFill>& fills) {
    std::u16string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const sPlaceholderFill* hit = nullptr;
        for (const sPlaceholderFill& fill : fills) {
            // An empty placeholder would match without moving pos, and the loop would never end.
            if (!fill.placeholder.empty() &&
                text.compare(pos, fill.placeholder.size(), fill.placeholder) == 0) {
                hit = &fill;
                break;
            }
        }
        if (hit) {
            out += hit->text;
            pos += hit->placeholder.size();
        } else {
            out.push_back(text[pos++]);
        }
    }
    return out;
}
