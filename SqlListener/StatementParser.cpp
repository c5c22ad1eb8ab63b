/*
 * Turns a request's text into a parsed statement in two passes. Tokenize first cuts the whole text
 * into tokens, then ParseStatement picks a parser by the first word, and that parser walks the
 * tokens through cGrammar, filling the statement as it goes. There is no backing up: the first
 * mismatch makes the whole parse fail, and the half-filled statement is dropped.
 */
#include "SqlListener/StatementParser.h"

#include <algorithm>
#include <climits>

#include "ScoreWire/ScoreStatements.h"

namespace {

enum class eToken { kWord, kNumber, kText, kMark, kEnd };

// Which field counts depends on kind: number for kNumber, text for the other kinds. A default
// token is the end token.
struct sToken {
    eToken kind = eToken::kEnd;
    std::string text;  // a word upper-cased, a mark, a literal's bytes with quotes undone
    int64_t number = 0;
};

// Splits the text into tokens; false on any byte the grammar has no place for.
bool Tokenize(std::string_view text, std::vector<sToken>* out) {
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        sToken token;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            token.kind = eToken::kWord;
            while (i < text.size() &&
                   ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z') ||
                    (text[i] >= '0' && text[i] <= '9') || text[i] == '_')) {
                char w = text[i++];
                // Folding to upper case here lets the grammar compare keywords with plain
                // equality. Quoted text goes through another branch and keeps its case.
                token.text += (w >= 'a' && w <= 'z') ? char(w - 'a' + 'A') : w;
                if (token.text.size() > 64) return false;
            }
        } else if ((c >= '0' && c <= '9') ||
                   (c == '-' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')) {
            token.kind = eToken::kNumber;
            bool negative = c == '-';
            if (negative) ++i;
            int64_t value = 0;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                value = value * 10 + (text[i++] - '0');
                // Checking after each digit keeps value far from overflowing 64 bits, however long
                // the digit run. The limit is one above INT32_MAX so that -2147483648 gets
                // through; a positive 2147483648 passes here and is turned down by the range check
                // after the sign is applied.
                if (value > int64_t(INT32_MAX) + 1) return false;
            }
            if (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') ||
                                    (text[i] >= 'a' && text[i] <= 'z') || text[i] == '_'))
                return false;  // "12abc" is no number
            token.number = negative ? -value : value;
            if (token.number > INT32_MAX || token.number < INT32_MIN) return false;
        } else if (c == '\'') {
            token.kind = eToken::kText;
            ++i;
            for (;;) {
                if (i >= text.size()) return false;  // never closed
                if (text[i] == '\'') {
                    // A doubled quote stands for one quote and the literal goes on: 'O''Neil'
                    // gives O'Neil. A single quote closes it.
                    if (i + 1 < text.size() && text[i + 1] == '\'') {
                        token.text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token.text += text[i++];
                if (token.text.size() > kMaxPilotNameChars) return false;
            }
        } else if (c == '(' || c == ')' || c == ',' || c == '=' || c == '.') {
            token.kind = eToken::kMark;
            token.text = std::string(1, c);
            ++i;
        } else {
            return false;
        }
        out->push_back(std::move(token));
    }
    // The closing end token means the list is never empty, which Peek relies on.
    out->push_back(sToken{});
    return true;
}

// A cursor over the tokens. Word, Mark, Column, Number and Text move on only when they accept the
// current token, so a caller can try one and then another at the same place.
class cGrammar {
  public:
    explicit cGrammar(std::vector<sToken> tokens) : mTokens(std::move(tokens)) {}

    bool Word(std::string_view word) { return Take(eToken::kWord, word); }
    bool Mark(char mark) { return Take(eToken::kMark, std::string_view(&mark, 1)); }
    bool End() { return Peek().kind == eToken::kEnd; }
    bool Column(sParsedStatement* s) {
        if (Peek().kind != eToken::kWord) return false;
        const sStatColumn* column = FindStatColumn(Peek().text);
        if (!column) return false;
        // Columns are pointers into one table, so comparing pointers is enough to find a repeated
        // column.
        if (std::find(s->columns.begin(), s->columns.end(), column) != s->columns.end())
            return false;
        s->columns.push_back(column);
        ++mAt;
        return true;
    }
    bool Number(sParsedStatement* s) {
        if (Peek().kind != eToken::kNumber) return false;
        s->values.push_back(int32_t(Peek().number));
        ++mAt;
        return true;
    }
    bool Text(std::string* out) {
        if (Peek().kind != eToken::kText) return false;
        *out = Peek().text;
        ++mAt;
        return true;
    }
    // The token is used up even when the name is then refused, so a false here has to end the
    // parse.
    bool Pilot(sParsedStatement* s) { return Text(&s->pilot) && IsStorablePilotName(s->pilot); }

  private:
    // Once the end is reached, the end token is returned again and again, so reading past it fails
    // to match instead of running off the vector.
    const sToken& Peek() const { return mTokens[std::min(mAt, mTokens.size() - 1)]; }
    bool Take(eToken kind, std::string_view text) {
        if (Peek().kind != kind || Peek().text != text) return false;
        ++mAt;
        return true;
    }
    std::vector<sToken> mTokens;
    size_t mAt = 0;
};

bool WherePilot(cGrammar& g, sParsedStatement* s) {
    return g.Word("WHERE") && g.Word("PILOT") && g.Mark('=') && g.Pilot(s) && g.End();
}

// The leading keyword has already been taken by ParseStatement, here and in the other two parsers.
bool ParseSelect(cGrammar& g, sParsedStatement* s) {
    s->kind = eStatementKind::kSelect;
    if (!g.Column(s)) return false;
    while (g.Mark(','))
        if (!g.Column(s)) return false;
    return g.Word("FROM") && g.Word("PILOTLIST") && WherePilot(g, s);
}

bool ParseInsert(cGrammar& g, sParsedStatement* s) {
    s->kind = eStatementKind::kInsert;
    if (!(g.Word("INTO") && g.Word("PILOTLIST") && g.Mark('(') && g.Word("ID") && g.Mark(',') &&
          g.Word("PILOT") && g.Mark(',') && g.Word("PASSWORD")))
        return false;
    // The column list may be empty, leaving an insert of the name alone.
    while (g.Mark(','))
        if (!g.Column(s)) return false;
    if (!(g.Mark(')') && g.Word("SELECT") && g.Word("SEQ_PILOTLIST") && g.Mark('.') &&
          g.Word("NEXTVAL") && g.Mark(',') && g.Pilot(s) && g.Mark(',')))
        return false;
    // The literal has to be read to get past it, but it stays in this local and does not enter the
    // statement.
    std::string ignoredPassword;
    if (!g.Word("NULL") && !g.Text(&ignoredPassword)) return false;
    // Exactly one number per column: with one too few the comma is missing here, with one too many
    // a comma stands where FROM is expected. Either way the parse fails.
    for (size_t i = 0; i < s->columns.size(); ++i)
        if (!g.Mark(',') || !g.Number(s)) return false;
    return g.Word("FROM") && g.Word("DUAL") && g.End();
}

bool ParseUpdate(cGrammar& g, sParsedStatement* s) {
    s->kind = eStatementKind::kUpdate;
    if (!(g.Word("PILOTLIST") && g.Word("SET"))) return false;
    do {
        if (!(g.Column(s) && g.Mark('=') && g.Number(s))) return false;
    } while (g.Mark(','));
    return WherePilot(g, s);
}

}  // namespace

std::optional<sParsedStatement> ParseStatement(std::string_view text) {
    // Exactly one zero, the last byte.
    if (text.empty() || text.back() != '\0') return std::nullopt;
    // The terminator is cut off first, so that any zero still found lies inside the text and
    // refuses it.
    text.remove_suffix(1);
    if (text.find('\0') != std::string_view::npos) return std::nullopt;

    std::vector<sToken> tokens;
    if (!Tokenize(text, &tokens)) return std::nullopt;
    cGrammar g(std::move(tokens));
    sParsedStatement statement;
    bool ok = false;
    // Word takes nothing when it does not match, so each keyword is tried on the same first token.
    if (g.Word("SELECT"))
        ok = ParseSelect(g, &statement);
    else if (g.Word("INSERT"))
        ok = ParseInsert(g, &statement);
    else if (g.Word("UPDATE"))
        ok = ParseUpdate(g, &statement);
    if (!ok) return std::nullopt;
    return statement;
}
