#pragma once
// The score string the online service keeps for a pilot in place of a database row: a few
// fields of the pilot record and its non-zero career values, as tagged upper-case hex text.
//   "Vv" 2 digits (version 00)
//   "Gg" 2 + 8 + 8 + 8 digits (the record's byteC, valueD, valueE, valueF)
//   "Ss" then (2-digit index, 8-digit value) for each non-zero career value, then "##"
//   "--" the end
#include <cstddef>
#include <string>
#include <string_view>

#include "Include/sPilotRecord.h"

std::string WriteScoreString(const sPilotRecord& record);

// What reading a score string came to.
struct sScoreStringRead {
    bool complete = true;  // false: stopped at a tag it could not read
    size_t badTagAt = 0;   // then: that tag's offset from the start of the string
};

// Reads the string into the record, tag by tag, either case. A piece that is cut short or holds
// a non-hex digit, and any unknown tag, stop the reading there; what was read before stays.
// A career index of 64 or more is skipped. Never reads past the end of `text`.
sScoreStringRead ReadScoreString(std::string_view text, sPilotRecord* record);
