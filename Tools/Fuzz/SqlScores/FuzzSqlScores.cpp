// libFuzzer harness over the readers of the pilot-score traffic. The first byte picks the
// reader; the rest is its input. Besides crashes and sanitizer reports it traps when the
// statement grammar lets through a name that could not have been written into a statement, and
// when a score string does not write back as it was read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ScoreWire/ScoreStatements.h"
#include "MatchServer/Scores/ScoreString.h"
#include "ScoreWire/SqlWire.h"
#include "SqlListener/StatementParser.h"

namespace {
void Require(bool condition) {
    if (!condition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t* input = data + 1;
    const size_t length = size - 1;
    std::string_view text(reinterpret_cast<const char*>(input), length);
    switch (data[0] % 3) {
        case 0: {  // the listener: a request body, then its statement
            auto request = DecodeSqlRequestBody(input, length);
            auto statement = ParseStatement(request ? request->data : text);
            if (statement) {
                Require(IsStorablePilotName(statement->pilot));
                Require(!statement->columns.empty() || statement->kind == eStatementKind::kInsert);
                if (statement->kind != eStatementKind::kSelect)
                    Require(statement->values.size() == statement->columns.size());
            }
            break;
        }
        case 1: {  // MatchServer: a reply body, then the answer to a load
            std::array<int32_t, kCareerValues> career{};
            auto answer = DecodeSqlReplyBody(input, length);
            if (answer) ParseScoresAnswer(answer->data(), answer->size(), career);
            ParseScoresAnswer(text.data(), text.size(), career);
            break;
        }
        case 2: {  // the online variant: a score string
            sPilotRecord record;
            std::memset(&record, 0, sizeof record);
            ReadScoreString(text, &record);
            std::string written = WriteScoreString(record);
            sPilotRecord again;
            std::memset(&again, 0, sizeof again);
            Require(ReadScoreString(written, &again).complete);
            Require(WriteScoreString(again) == written);
            break;
        }
    }
    return 0;
}
