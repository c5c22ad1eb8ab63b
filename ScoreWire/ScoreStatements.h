#pragma once
// The three statements MatchServer sends to the SQL listener (load at join, insert or update at
// leave) and the reading of the answer to the load. Pure text work: no sockets, no server.
#include <cstddef>
#include <string>
#include <string_view>

#include "ScoreWire/StatColumns.h"

// Statements are formatted into a buffer of this many characters, terminator included.
inline constexpr size_t kStatementBufferChars = 2048;
// Pilot names as the server keeps them.
inline constexpr size_t kMaxPilotNameChars = 31;

// A pilot whose name begins with "dogtag" (any case) is never looked up or saved.
bool IsNonScoringPilot(std::string_view name);

// A name that may go into a statement: 1 to kMaxPilotNameChars bytes and no control character
// in it: no zero, nothing below 0x20, no DEL, and no C1 control (U+0080 to U+009F in UTF-8, or
// a byte 0x80 to 0x9F outside UTF-8). Other 8-bit characters are kept as they are.
bool IsStorablePilotName(std::string_view name);

// The name as a quoted literal: each quote doubled, so the name can never end the literal.
std::string QuotePilotName(std::string_view name);

// Each builder writes the whole statement into *out and answers true, or answers false (and
// leaves *out empty) when the name is not storable or the text would not fit the buffer.
bool BuildSelectStatement(std::string_view name, std::string* out);
// A pilot without a row. The password column is left NULL: no password is ever stored.
bool BuildInsertStatement(std::string_view name, tConstCareerTable career, std::string* out);
// A pilot with a row.
bool BuildUpdateStatement(std::string_view name, tConstCareerTable career, std::string* out);

// The answer to the load: fields separated by "~" (a leading "~" skipped), 0x7F or a zero or
// the end of `length` bytes ends it. Each field reached is stored at its column's index; the
// columns not reached keep their values. Never reads past `length`.
void ParseScoresAnswer(const char* answer, size_t length, tCareerTable career);

// The answer text for one row, as the listener sends it (without the terminating zero): a
// leading "~", the exchanged values in row order separated by "~", then 0x7F.
std::string FormatScoresAnswer(tConstCareerTable career);
