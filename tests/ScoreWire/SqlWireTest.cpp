/*
 * Pins the byte layout of the SQL request and reply messages and the limits their coders enforce.
 * Both messages open with a 1 and a two-byte body length, low byte first; inside the body each
 * field follows its own two-byte count. The encoders are held to exact bytes, and the decoders are
 * given the body without those first three bytes.
 */
#include "ScoreWire/SqlWire.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
// Callers pass strings built with an explicit length, because the messages hold zero bytes that
// would otherwise end the text early.
std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}
}  // namespace

TEST(SqlWire, RequestGoldenBytes) {
    const char statement[] = "SELECT 1";  // 8 characters and the zero: N = 9, L = 22
    auto request = EncodeSqlRequest(kSqlServiceName, reinterpret_cast<const uint8_t*>(statement),
                                    sizeof statement);
    ASSERT_TRUE(request);
    // The body is 2 + 9 + 2 + 9 = 22 (0x16) bytes, and the three before it make 25.
    EXPECT_EQ(*request, Bytes(std::string("\x01\x16\x00\x09\x00LSlaveSQL\x09\x00SELECT 1\0", 25)));

    auto decoded = DecodeSqlRequestBody(request->data() + 3, request->size() - 3);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->service, "LSlaveSQL");
    // The statement's terminating zero is counted as data and must survive decoding.
    EXPECT_EQ(decoded->data, std::string_view(statement, sizeof statement));
}

TEST(SqlWire, ReplyGoldenBytes) {
    auto reply = EncodeSqlReply(std::string("~5\x7F\0", 4));
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, Bytes(std::string("\x01\x06\x00\x04\x00~5\x7F\0", 9)));
    auto empty = EncodeSqlReply("");
    ASSERT_TRUE(empty);
    // An empty answer still carries its count, so the body length is 2.
    EXPECT_EQ(*empty, Bytes(std::string("\x01\x02\x00\x00\x00", 5)));
}

// Both counts together must use up the body exactly, neither running past it nor leaving bytes
// over. The literals are split after \x00 because a and b are hex digits and would be taken into
// the escape.
TEST(SqlWire, RequestBodiesMustBeExact) {
    const struct {
        const char* why;
        std::string body;
        bool ok;
    } kCases[] = {
        {"well formed",
         std::string("\x02\x00"
                     "ab\x01\x00x",
                     7),
         true},
        {"empty data",
         std::string("\x02\x00"
                     "ab\x00\x00",
                     6),
         true},
        {"empty", "", false},
        {"service count past the end",
         std::string("\x09\x00"
                     "ab",
                     4),
         false},
        {"data count past the end",
         std::string("\x02\x00"
                     "ab\x05\x00x",
                     7),
         false},
        {"no data count",
         std::string("\x02\x00"
                     "ab",
                     4),
         false},
        {"bytes after the data",
         std::string("\x02\x00"
                     "ab\x01\x00xy",
                     8),
         false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        auto bytes = Bytes(c.body);
        EXPECT_EQ(DecodeSqlRequestBody(bytes.data(), bytes.size()).has_value(), c.ok);
    }
}

TEST(SqlWire, OversizedFieldsAreRefused) {
    // Two counts and the service name share the body with the data; the final + 1 puts it one byte
    // over the limit, and pop_back then lands exactly on it.
    std::vector<uint8_t> data(kSqlMaxBody - 2 - kSqlServiceName.size() - 2 + 1);
    EXPECT_FALSE(EncodeSqlRequest(kSqlServiceName, data.data(), data.size()));
    data.pop_back();
    EXPECT_TRUE(EncodeSqlRequest(kSqlServiceName, data.data(), data.size()));
    // With its two-byte count this body would be kSqlMaxBody + 1 bytes.
    EXPECT_FALSE(EncodeSqlReply(std::string(kSqlMaxBody - 1, 'x')));
    EXPECT_FALSE(EncodeSqlRequest(kSqlServiceName, nullptr, 3));
}

// A count of 5 over three bytes is refused, and so is a body too short to hold a count.
TEST(SqlWire, ReplyAnswerCountIsBounded) {
    auto past =
        Bytes(std::string("\x05\x00"
                          "abc",
                          5));
    EXPECT_FALSE(DecodeSqlReplyBody(past.data(), past.size()));
    auto exact =
        Bytes(std::string("\x03\x00"
                          "abc",
                          5));
    EXPECT_EQ(DecodeSqlReplyBody(exact.data(), exact.size()), "abc");
    EXPECT_FALSE(DecodeSqlReplyBody(nullptr, 0));
}
