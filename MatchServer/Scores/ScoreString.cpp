/*
 * Turns a pilot record into tagged hex text and back. Writing appends fixed-width fields in one
 * set order. Reading walks the text with a cursor that moves only past characters it has checked,
 * choosing what to parse by each two-character tag, so tags may come in another order. Values
 * absent from the text keep what the record already held.
 */
#include "MatchServer/Scores/ScoreString.h"

#include <cstdint>
#include <cstdio>

namespace {

void PutHex(std::string* out, uint32_t value, int digits) {
    // Digits is at most 8, to fit the buffer with its terminator. The value must fit in them:
    // 0x123 at 2 digits would append "12".
    char text[9];
    std::snprintf(text, sizeof text, "%0*X", digits, unsigned(value));
    out->append(text, size_t(digits));
}

// A cursor over the string: every read checks what is left first.
struct sHexCursor {
    std::string_view text;
    size_t at = 0;

    bool Tag(std::string_view* tag) {
        if (text.size() - at < 2) return false;
        *tag = text.substr(at, 2);
        at += 2;
        return true;
    }
    bool Peek(std::string_view what) const { return text.substr(at, what.size()) == what; }
    bool Hex(int digits, uint32_t* out) {
        if (text.size() - at < size_t(digits)) return false;
        uint32_t value = 0;
        for (int i = 0; i < digits; ++i) {
            char c = text[at + size_t(i)];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : -1;
            if (d < 0) return false;
            value = value << 4 | uint32_t(d);
        }
        at += size_t(digits);
        *out = value;
        return true;
    }
};

}  // namespace

std::string WriteScoreString(const sPilotRecord& record) {
    std::string text = "Vv00Gg";
    PutHex(&text, record.byteC, 2);
    PutHex(&text, record.valueD, 8);
    PutHex(&text, record.valueE, 8);
    PutHex(&text, record.valueF, 8);
    bool career = false;
    for (int i = 0; i < kPilotStatEntries; ++i) {
        int32_t value = record.stats[kStatsCareer][i];
        // Zeros are left out, so a reader sees them only if its record started at zero there.
        if (value == 0) continue;
        if (!career) text += "Ss";
        career = true;
        PutHex(&text, uint32_t(i), 2);
        // Negative values travel as their 32-bit pattern: -1 is written FFFFFFFF and reads back as
        // -1.
        PutHex(&text, uint32_t(value), 8);
    }
    if (career) text += "##";
    text += "--";
    return text;
}

sScoreStringRead ReadScoreString(std::string_view text, sPilotRecord* record) {
    sHexCursor c{text};
    sScoreStringRead result;
    for (;;) {
        size_t tagAt = c.at;
        std::string_view tag;
        if (!c.Tag(&tag) || tag == "--") return result;  // the end, marked or not
        bool ok = false;
        uint32_t a = 0, b = 0, d = 0, e = 0;
        if (tag == "Vv") {
            ok = c.Hex(2, &a);
        } else if (tag == "Gg") {
            // All four numbers are read into locals first, so a piece cut short changes none of
            // these fields.
            ok = c.Hex(2, &a) && c.Hex(8, &b) && c.Hex(8, &d) && c.Hex(8, &e);
            if (ok) {
                record->byteC = uint8_t(a);
                record->valueD = b;
                record->valueE = d;
                record->valueF = e;
            }
        } else if (tag == "Ss") {
            for (;;) {
                // Looked for before each index; '#' is no hex digit, so the two cannot be
                // confused.
                if (c.Peek("##")) {
                    c.at += 2;
                    ok = true;
                    break;
                }
                if (!c.Hex(2, &a) || !c.Hex(8, &b)) break;
                if (a < uint32_t(kPilotStatEntries)) record->stats[kStatsCareer][a] = int32_t(b);
            }
        }
        if (!ok) {
            result.complete = false;
            // The tag's offset, not the bad digit's: "Vv00Gg0" gives 4.
            result.badTagAt = tagAt;
            return result;
        }
    }
}
