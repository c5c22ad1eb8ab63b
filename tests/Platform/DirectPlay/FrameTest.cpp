// The session layer's pure parts: hashes, frames, addresses, system messages, result names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/DirectPlay.h"
#include "Platform/DirectPlay/Frame.h"

namespace {
// Each byte gives two digits, high half first, so 0xe3 becomes "e3". That is the order in which
// the expected digests are written.
std::string Hex(const tDpDigest& d) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : d) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}
// The span borrows the characters and leaves out the terminator. The length comes from strlen, so
// a zero byte inside the text would cut it short.
std::span<const uint8_t> Text(const char* s) {
    return {reinterpret_cast<const uint8_t*>(s), std::strlen(s)};
}
}  // namespace

TEST(DirectPlayHash, KnownDigests) {
    // Published test vectors of the hash and of its keyed form.
    EXPECT_EQ(Hex(DpSha256(Text(""))),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex(DpSha256(Text("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // This message is 56 bytes long. With the padding byte and the eight-byte length it comes to
    // 65, one more than a 64-byte block, so the digest needs a second block.
    EXPECT_EQ(Hex(DpSha256(Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Hex(DpHmacSha256(Text("Jefe"), Text("what do ya want for nothing?"))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // A key of 131 bytes is longer than the hash's 64-byte block, so the keyed form must hash it
    // down first. It holds no zero byte, so Text sees its full length.
    std::string longKey(131, '\xaa');
    EXPECT_EQ(Hex(DpHmacSha256(Text(longKey.c_str()),
                               Text("Test Using Larger Than Block-Size Key - Hash Key First"))),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(DirectPlayFrame, ReaderSplitsAStreamFedByteByByte) {
    std::vector<uint8_t> stream = DpFrameData(2, 1, Text("hello"));
    std::vector<uint8_t> second = DpFrameChat(1, 2, "7");
    stream.insert(stream.end(), second.begin(), second.end());
    cDpFrameReader reader;
    std::vector<sDpFrame> got;
    for (uint8_t b : stream) {
        // The span points at the loop's own copy of the byte, which is gone after this pass, so
        // the reader has to keep the bytes itself. Next is asked after every byte and yields a
        // frame only once it is complete.
        reader.Feed(std::span(&b, 1));
        sDpFrame f;
        while (reader.Next(&f)) got.push_back(f);
    }
    ASSERT_EQ(got.size(), 2u);
    uint32_t from, to;
    std::span<const uint8_t> message;
    ASSERT_TRUE(DpParseData(got[0].body, &from, &to, &message));
    EXPECT_EQ(std::string(message.begin(), message.end()), "hello");
    std::string text;
    ASSERT_TRUE(DpParseChat(got[1].body, &from, &to, &text));
    EXPECT_EQ(text, "7");
    EXPECT_EQ(to, 2u);
}

TEST(DirectPlayFrame, BadStreamsAreRefusedWhole) {
    // A frame starts with a four-byte length, low byte first, and a kind byte that the length
    // includes. So 1 is the smallest valid length, and zero is refused even with a known kind
    // behind it.
    const struct {
        const char* why;
        std::vector<uint8_t> bytes;
    } kCases[] = {
        {"length zero", {0, 0, 0, 0, kDpFrameKeepAlive}},
        {"length over the cap", {0xff, 0xff, 0xff, 0x7f, kDpFrameData}},
        {"unknown kind", {1, 0, 0, 0, 99}},
        {"kind zero", {1, 0, 0, 0, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cDpFrameReader reader;
        reader.Feed(c.bytes);
        sDpFrame f;
        EXPECT_FALSE(reader.Next(&f));
        // Next also returns false when a frame is merely incomplete; Bad is what tells a broken
        // stream from one that needs more bytes.
        EXPECT_TRUE(reader.Bad());
        // Nothing after a bad frame is read, good or not.
        reader.Feed(DpFrame(kDpFrameKeepAlive));
        EXPECT_FALSE(reader.Next(&f));
    }
}

TEST(DirectPlayFrame, BodiesThatDoNotParseAreNotWellFormed) {
    uint8_t data[kDpPlayerDataBytes] = {};
    // A chat body is two four-byte ids, a two-byte text length and the text. The row with length 5
    // and a single letter therefore promises four bytes that are not there.
    const struct {
        const char* why;
        uint8_t kind;
        std::vector<uint8_t> body;
    } kCases[] = {
        {"guid short", kDpFrameJoinRequest, std::vector<uint8_t>(15)},
        {"guid long", kDpFrameEnumRequest, std::vector<uint8_t>(17)},
        {"digest short", kDpFrameJoinProof, std::vector<uint8_t>(31)},
        {"keep-alive with a body", kDpFrameKeepAlive, {1}},
        {"data without ids", kDpFrameData, {1, 0, 0}},
        {"chat text past the end", kDpFrameChat, {1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 'a'}},
        {"chat text over the cap", kDpFrameChat,
         [] {
             // The length bytes 0, 1 stand for 256, and 256 characters do follow. The body agrees
             // with itself, so only the cap on the text can refuse it.
             std::vector<uint8_t> b = {1, 0, 0, 0, 2, 0, 0, 0, 0, 1};
             b.resize(b.size() + 256, 'x');
             return b;
         }()},
        {"name over the cap", kDpFrameCreatePlayer,
         [&] {
             // Eight zero bytes come first, then a length byte of 64 and that many characters. As
             // with the chat text, nothing is missing and the name's length is the only reason to
             // refuse.
             std::vector<uint8_t> b(data, data + 8);
             b.push_back(64);
             b.resize(b.size() + 64, 'n');
             return b;
         }()},
        {"enumeration count past the end", kDpFrameEnumReply, {2}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(DpFrameWellFormed({c.kind, c.body}));
    }
    std::vector<sDpSessionDesc> sessions(1);
    sessions[0].name = "VT Server";
    std::vector<uint8_t> reply = DpFrameEnumReply(sessions);
    // The builder returns a whole frame while the check takes a bare body, so the five header
    // bytes, four of length and one of kind, are skipped. This good body guards against a check
    // that refuses everything.
    EXPECT_TRUE(DpFrameWellFormed({kDpFrameEnumReply, {reply.begin() + 5, reply.end()}}));
}

TEST(DirectPlayAddress, TwoCallProtocolAndRoundTrip) {
    const char host[] = "10.0.0.5";
    uint32_t port = 2300;
    sDpAddressElement elements[] = {{kDpAidServiceProvider, &kDpSpTcpIp, sizeof(GUID)},
                                    {kDpAidINet, host, sizeof host},
                                    {kDpAidINetPort, &port, 4}};
    uint32_t size = 0;
    EXPECT_EQ(DpCreateCompoundAddress(elements, 3, nullptr, &size), kDpErrBufferTooSmall);
    // Each element costs 20 bytes ahead of its data, 16 for the type and 4 for the size. The data
    // adds 16 for the GUID, 9 for the host with its terminator and 4 for the port, 89 in all.
    EXPECT_EQ(size, 3 * 20u + 16 + 9 + 4);
    std::vector<uint8_t> buffer(size);
    // The short size is a separate variable because the call takes it by pointer; size must stay
    // exact for the call that succeeds.
    uint32_t small = size - 1;
    EXPECT_EQ(DpCreateCompoundAddress(elements, 3, buffer.data(), &small), kDpErrBufferTooSmall);
    ASSERT_EQ(DpCreateCompoundAddress(elements, 3, buffer.data(), &size), kDpOk);
    std::vector<sDpAddressElement> read;
    ASSERT_TRUE(DpReadCompoundAddress(buffer, &read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_TRUE(read[1].type == kDpAidINet);
    EXPECT_STREQ(static_cast<const char*>(read[1].data), "10.0.0.5");
    // An element whose size runs past the end makes the whole address unreadable.
    buffer[16] = 0xff;
    // Offset 16 lies just behind the first element's type, in its size field, so the size now
    // points far past the 89 bytes. The list still held three elements from the good read and must
    // come back empty.
    EXPECT_FALSE(DpReadCompoundAddress(buffer, &read));
    EXPECT_TRUE(read.empty());
}

TEST(DirectPlaySystemMessage, RoundTripsAndRefusesShortForms) {
    sDpSystemMessage chat;
    chat.type = kDpSysChat;
    chat.playerId = 1;
    chat.toId = 7;
    chat.text = "42";
    std::vector<uint8_t> bytes = DpBuildSystemMessage(chat);
    sDpSystemMessage back;
    ASSERT_TRUE(DpParseSystemMessage(bytes, &back));
    EXPECT_EQ(back.toId, 7u);
    EXPECT_EQ(back.text, "42");
    // Every shorter length is tried, from nothing up to one byte less than the whole, so a cut
    // inside any field has to be noticed.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(DpParseSystemMessage(std::span(bytes.data(), n), &back)) << n;
    EXPECT_FALSE(DpParseSystemMessage(std::vector<uint8_t>{9, 9, 0, 0}, &back));
}

TEST(DirectPlayResults, NamesAndFallback) {
    EXPECT_STREQ(DpResultName(kDpErrInvalidPassword), "DPERR_INVALIDPASSWORD");
    EXPECT_STREQ(DpResultName(kDpOk), "DP_OK");
    // A code that is not in the table gives a fixed text and not a null pointer, so callers can
    // print the result without checking it.
    EXPECT_STREQ(DpResultName(12345), "Unknown");
    EXPECT_STREQ(DpResultText(12345), "No Error Text Available");
}
