/*
 * Builds the SQL texts that load, insert and update a pilot's row, and turns the answer to the
 * load back into career values. The builders check the name first, then quote it, list the columns
 * and pass the text through Finish for the length check. Column lists, values and answer fields
 * all walk ExchangedStatColumns() in the same order; that shared order is the only link between a
 * value in an answer and its column, since the answer carries no names.
 */
#include "ScoreWire/ScoreStatements.h"

#include <climits>
#include <cstdint>

#include "ScoreWire/Utf8Text.h"

namespace {

constexpr char kFieldSeparator = '~';
constexpr char kRowEnd = '\x7F';
// Only this many leading characters of a field are read as its number.
constexpr size_t kFieldDigitsRead = 31;

std::string ColumnList() {
    std::string list;
    for (const sStatColumn* column : ExchangedStatColumns()) {
        if (!list.empty()) list += ", ";
        list += column->name;
    }
    return list;
}

// Room is kept for the terminator: 2047 characters pass, 2048 are refused. A refused text is
// dropped whole, as a statement cut short could lose its WHERE clause.
bool Finish(std::string&& text, std::string* out) {
    out->clear();
    if (text.size() >= kStatementBufferChars) return false;
    *out = std::move(text);
    return true;
}

// The C runtime's decimal reading (spaces, a sign, digits; 0 without digits), held to the
// 32-bit range instead of overflowing.
int32_t ReadDecimal(std::string_view field) {
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        // Clamping after each digit keeps the next multiplication by ten well inside 64 bits,
        // however long the field. The limit is one above INT32_MAX so that "-2147483648" still
        // reads exactly; without a minus sign the same digits give 2147483647.
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) return int32_t(-value);
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

}  // namespace

bool IsNonScoringPilot(std::string_view name) {
    static constexpr std::string_view kPrefix = "dogtag";
    if (name.size() < kPrefix.size()) return false;
    for (size_t i = 0; i < kPrefix.size(); ++i) {
        char c = name[i];
        // Only ASCII letters are folded, without the C locale, so "DogTag7" matches on any system.
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != kPrefix[i]) return false;
    }
    return true;
}

bool IsStorablePilotName(std::string_view name) {
    if (name.empty() || name.size() > kMaxPilotNameChars) return false;
    for (size_t at = 0; at < name.size();) {
        char32_t c;
        const size_t n = Utf8CharBytes(name, at, &c);
        // A byte outside UTF-8 is an 8-bit character: 0x80 to 0x9F are its controls.
        if (n == 0) c = static_cast<unsigned char>(name[at]);
        // Tests the decoded character, not the raw bytes: C2 85 is U+0085 and is refused, while a
        // lone E9 followed by no continuation bytes passes as an 8-bit character.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
        at += n ? n : 1;
    }
    return true;
}

std::string QuotePilotName(std::string_view name) {
    std::string quoted = "'";
    for (char c : name) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    quoted += '\'';
    return quoted;
}

bool BuildSelectStatement(std::string_view name, std::string* out) {
    out->clear();
    if (!IsStorablePilotName(name)) return false;
    return Finish(
        "SELECT " + ColumnList() + " FROM PILOTLIST WHERE PILOT = " + QuotePilotName(name), out);
}

bool BuildInsertStatement(std::string_view name, tConstCareerTable career, std::string* out) {
    out->clear();
    if (!IsStorablePilotName(name)) return false;
    std::string values;
    // Values are gathered in the order ColumnList() names the columns; SQL pairs the two lists by
    // position alone.
    for (const sStatColumn* column : ExchangedStatColumns()) {
        if (!values.empty()) values += ", ";
        values += std::to_string(career[size_t(column->index)]);
    }
    return Finish("INSERT INTO PILOTLIST (ID, PILOT, PASSWORD, " + ColumnList() +
                      ") SELECT SEQ_PILOTLIST.nextval, " + QuotePilotName(name) + ", NULL, " +
                      values + " FROM DUAL",
                  out);
}

bool BuildUpdateStatement(std::string_view name, tConstCareerTable career, std::string* out) {
    out->clear();
    if (!IsStorablePilotName(name)) return false;
    std::string assignments;
    for (const sStatColumn* column : ExchangedStatColumns()) {
        if (!assignments.empty()) assignments += ", ";
        assignments += column->name;
        assignments += " = ";
        assignments += std::to_string(career[size_t(column->index)]);
    }
    return Finish("UPDATE PILOTLIST SET " + assignments + " WHERE PILOT = " + QuotePilotName(name),
                  out);
}

void ParseScoresAnswer(const char* answer, size_t length, tCareerTable career) {
    if (!answer) return;
    // The answer is a terminated text: a zero inside ends it.
    std::string_view text(answer, length);
    if (size_t zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);

    size_t at = 0;
    // Only one leading separator is skipped, so "~~5" still has an empty first field. Traced
    // through the loop, "~5~~7" and the row end store 5, 0 and 7 in the first three exchanged
    // columns and leave the others as they were.
    if (at < text.size() && text[at] == kFieldSeparator) ++at;
    for (const sStatColumn* column : ExchangedStatColumns()) {
        if (at >= text.size()) return;
        size_t end = at;
        while (end < text.size() && text[end] != kFieldSeparator && text[end] != kRowEnd) ++end;
        if (end == at) {
            // An empty field before a separator counts as 0, but an empty one at the row end is no
            // field: after "5~" and the row end, the second column keeps its value.
            if (text[at] != kFieldSeparator) return;  // the row ends here
            career[size_t(column->index)] = 0;
            ++at;
            continue;
        }
        std::string_view field = text.substr(at, end - at);
        // The cut limits only what is read as the number. The position still moves to the field's
        // real end, so surplus characters cannot spill into the next column.
        career[size_t(column->index)] = ReadDecimal(field.substr(0, kFieldDigitsRead));
        at = end;
        if (at >= text.size() || text[at] != kFieldSeparator) return;
        ++at;
    }
}

std::string FormatScoresAnswer(tConstCareerTable career) {
    std::string text;
    for (const sStatColumn* column : ExchangedStatColumns()) {
        text += kFieldSeparator;
        text += std::to_string(career[size_t(column->index)]);
    }
    text += kRowEnd;
    return text;
}
