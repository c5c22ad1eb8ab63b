// Hostile input to the message parsers: every message cut short, every count and length that
// runs past the message, and the fields a receiver must never trust.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/Network/NetCommon/NetMessages.h"
#include "tests/Plugins/Network/NetCommon/GoldenFiles.h"

namespace {

using Parser = std::function<bool(std::span<const uint8_t>)>;

// Binds one message type to a plain accept-or-refuse answer, so tables can list parsers of
// different types in one column. The parsed message is a local of the lambda and is thrown away;
// tests that check field values call ParseNetMessage themselves.
template <class M>
Parser P() {
    return [](std::span<const uint8_t> bytes) {
        M m;
        return ParseNetMessage(bytes, &m);
    };
}

// The shortest message each parser takes: everything up to the end of the last counted part.
// Shorter prefixes are refused.
struct sCutCase {
    // Name of the golden file whose bytes are cut. One message type may appear with several files,
    // as kTransferOwnership does with and without ids.
    const char* file;
    Parser parse;
    // Smallest accepted size in bytes. It may be less than the size of the golden file, because a
    // closing text zero is not required.
    size_t minimum;
};

// Tests both sides of the boundary: each size from 0 to minimum - 1 must fail and minimum itself
// must pass. A minimum set too low fails the acceptance check, and one set too high fails the
// prefix loop.
TEST(NetMessageParse, EveryMessageCutShortIsRefused) {
    // The minimums follow from the fixed part plus the counted part. For example,
    // kTransferOwnership has 28 fixed bytes and three 4-byte ids, 28 + 12 = 40, while its empty
    // form stops at 28. A change of layout or of a golden file must be matched here.
    const sCutCase kCases[] = {
        {"kObjectCreate", P<sMsgObjectCreate>(), 149},
        {"kObjectUpdate", P<sMsgObjectUpdate>(), 20},  // the packed record is checked on unpacking
        {"kRawData", P<sMsgRawData>(), 29},
        {"kRawDataReply", P<sMsgRawDataReply>(), 27},
        {"kObjectCollision", P<sMsgObjectCollision>(), 42},
        {"kPlayerJoined", P<sMsgPlayerJoined>(), 1088},
        {"kReqNetIDBlock", P<sMsgReqNetIDBlock>(), 12},
        {"kRequestMapData", P<sMsgRequestMapData>(), 12},  // its zero byte is not needed
        {"kPlayerLeft", P<sMsgPlayerLeft>(), 20},
        {"kNetIDBlock", P<sMsgNetIDBlock>(), 20},
        {"kSetPlayersObject", P<sMsgSetPlayersObject>(), 20},
        {"kPing", P<sMsgPing>(), 16},
        {"kPingResponse", P<sMsgPingResponse>(), 20},
        {"kSetTime", P<sMsgSetTime>(), 20},
        {"kDie", P<sMsgDie>(), 16},
        {"kGo", P<sMsgGo>(), 24},
        {"kObjectRemove", P<sMsgObjectRemove>(), 20},
        {"kPlayerChanged", P<sMsgPlayerChanged>(), 54},
        {"kGameStart.client", P<sMsgGameStart>(), 19},  // the text's zero is not needed
        {"kGameStart.server", P<sMsgGameStart>(), 20},
        {"kRequestPlayerState", P<sMsgRequestPlayerState>(), 16},
        {"kPlayerReadyPlayers", P<sMsgPlayerReadyPlayers>(), 13},
        {"kPlayerReadyObjects", P<sMsgPlayerReadyObjects>(), 13},
        {"kAllPlayersInState", P<sMsgAllPlayersInState>(), 16},
        {"kSendMapData", P<sMsgSendMapData>(), 21},  // nor is the name's
        {"kAssignPoints", P<sMsgAssignPoints>(), 28},
        {"kSetAlarm", P<sMsgSetAlarm>(), 24},
        {"kGroupCreate", P<sMsgGroupCreate>(), 20},
        {"kGroupDestroy", P<sMsgGroupDestroy>(), 16},
        {"kGroupAssociate", P<sMsgGroupAssociate>(), 21},
        {"kNominateHost", P<sMsgNominateHost>(), 16},
        {"kTransferOwnership", P<sMsgTransferOwnership>(), 40},
        {"kTransferOwnership.empty", P<sMsgTransferOwnership>(), 28},
        {"kObjectStackXFer", P<sMsgObjectStackXFer>(), 26},
        {"kObjectStackPush", P<sMsgObjectStackPush>(), 23},
        {"kObjectStackPop", P<sMsgObjectStackPop>(), 20},
        {"kSetGameStatus", P<sMsgSetGameStatus>(), 16},
        {"kWantNewOccupant", P<sMsgWantNewOccupant>(), 32},
        {"kNewOccupantAck", P<sMsgNewOccupantAck>(), 20},
        {"kRemoveOccFromPool", P<sMsgRemoveOccFromPool>(), 26},
        {"kRawConfigData", P<sMsgRawConfigData>(), 24},
    };
    for (const sCutCase& c : kCases) {
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> golden = LoadGolden(c.file);
        // Stops the test before the iterator arithmetic below could step past the end of a golden
        // file that is too short.
        ASSERT_GE(golden.size(), c.minimum);
        // Each prefix is copied so that a read past its end is a read past an allocation.
        for (size_t n = 0; n < c.minimum; ++n) {
            std::vector<uint8_t> cut(golden.begin(), golden.begin() + long(n));
            EXPECT_FALSE(c.parse(cut)) << "accepted " << n << " bytes";
        }
        // Without this check a parser that refused everything would pass the loop above.
        EXPECT_TRUE(
            c.parse(std::vector<uint8_t>(golden.begin(), golden.begin() + long(c.minimum))));
        // Bytes behind the layout are ignored.
        golden.push_back(0x5A);
        EXPECT_TRUE(c.parse(golden));
    }
}

// A golden vector with one u32 replaced.
std::vector<uint8_t> With(const char* file, size_t at, uint32_t v) {
    std::vector<uint8_t> bytes = LoadGolden(file);
    // Only the four bytes at the offset change and the size stays as it was, so the new count
    // disagrees with the bytes that are really there.
    PutU32(bytes, at, v);
    return bytes;
}

// Each case starts from a sound golden message and spoils one thing, so a refusal can be traced to
// that one field. The lengths are mostly one more than what fits: kRawData has 29 - 24 = 5 payload
// bytes and the case claims 6.
TEST(NetMessageParse, CountsAndLengthsBeyondTheMessageAreRefused) {
    // The wrapping counts are picked so that a 32-bit product looks harmless: 0x40000002 x 4 is
    // 0x100000008, which leaves 8 in 32 bits. The two scores of kAssignPoints take exactly 8
    // bytes, so a size check done in 32 bits would accept it. The check has to divide or use a
    // wider type.
    const struct {
        const char* why;
        Parser parse;
        std::vector<uint8_t> bytes;
    } kCases[] = {
        {"transfer count past the end", P<sMsgTransferOwnership>(),
         With("kTransferOwnership", 20, 4)},
        {"transfer count that wraps when multiplied by 4", P<sMsgTransferOwnership>(),
         With("kTransferOwnership", 20, 0x40000002)},
        {"keep count past the end", P<sMsgTransferOwnership>(), With("kTransferOwnership", 24, 2)},
        {"keep count of all bits", P<sMsgTransferOwnership>(),
         With("kTransferOwnership", 24, 0xFFFFFFFF)},
        {"score count past the end", P<sMsgAssignPoints>(), With("kAssignPoints", 16, 3)},
        {"score count that wraps when multiplied by 4", P<sMsgAssignPoints>(),
         With("kAssignPoints", 16, 0x40000002)},
        {"raw data length past the end", P<sMsgRawData>(), With("kRawData", 20, 6)},
        {"raw data length of all bits", P<sMsgRawData>(), With("kRawData", 20, 0xFFFFFFFF)},
        {"raw reply length past the end", P<sMsgRawDataReply>(), With("kRawDataReply", 20, 4)},
        {"config length past the end", P<sMsgRawConfigData>(), With("kRawConfigData", 12, 9)},
        {"stack image length past the end", P<sMsgObjectStackXFer>(),
         With("kObjectStackXFer", 16, 7)},
        {"stack push length past the end", P<sMsgObjectStackPush>(),
         With("kObjectStackPush", 16, 0x80000000)},
        {"packed player length past the end", P<sMsgPlayerChanged>(),
         With("kPlayerChanged", 20, 31)},
        {"map name length past the end", P<sMsgSendMapData>(),
         [] {
             std::vector<uint8_t> b = LoadGolden("kSendMapData");
             // Writes the length low byte first at offset 13, giving 6. The name starts at 17, and
             // the 5 bytes left are its four characters and the closing zero.
             for (int i = 0; i < 4; ++i) b[13 + size_t(i)] = i == 0 ? 6 : 0;  // 6 > 5 bytes left
             return b;
         }()},
        {"game start text past the end", P<sMsgGameStart>(), With("kGameStart.client", 12, 5)},
        {"custom data past the end", P<sMsgObjectCreate>(), With("kObjectCreate", 140, 6)},
        {"custom data above the cap", P<sMsgObjectCreate>(),
         [] {
             std::vector<uint8_t> b = LoadGolden("kObjectCreate");
             // Supplies every byte the length claims, so the message is not short and only the cap
             // on custom data can refuse it.
             b.resize(144 + kMaxCustomDataBytes + 1);
             PutU32(b, 140, kMaxCustomDataBytes + 1);
             return b;
         }()},
        {"pool text a past the end", P<sMsgWantNewOccupant>(),
         [] {
             std::vector<uint8_t> b = LoadGolden("kWantNewOccupant");
             // The two text lengths must be checked as a sum. 15 alone is already more than the 14
             // bytes left, and the second text still needs its 6.
             b[16] = 15;  // 15 + 6 > 14 left
             return b;
         }()},
        {"pool text b past the end", P<sMsgRemoveOccFromPool>(),
         [] {
             std::vector<uint8_t> b = LoadGolden("kRemoveOccFromPool");
             b[13] = 5;
             return b;
         }()},
        {"score delta in a fourth table", P<sMsgAssignPoints>(),
         [] {
             std::vector<uint8_t> b = LoadGolden("kAssignPoints");
             // Byte 24 is the first byte of the second 4-byte score, as scores start at 20. Tables
             // 0 to 2 are valid, so 3 is the first refused value.
             b[24] = 3;
             return b;
         }()},
        {"score delta past entry 63", P<sMsgAssignPoints>(),
         [] {
             std::vector<uint8_t> b = LoadGolden("kAssignPoints");
             // Byte 21 is the entry number of the first score. Entries run from 0 to 63, so 64 is
             // the first value past the table.
             b[21] = 64;
             return b;
         }()},
        {"wrong version", P<sMsgObjectRemove>(),
         [] {
             std::vector<uint8_t> b = LoadGolden("kObjectRemove");
             // The first byte of the header is the version, and it is checked even when the type
             // and the size are right.
             b[0] = 16;
             return b;
         }()},
        {"another type", P<sMsgObjectRemove>(), LoadGolden("kNetIDBlock")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(c.parse(c.bytes));
    }
}

// Guards against checks that are one too strict: a limit written as "less than" instead of "at
// most" would fail here while the refusal tests still passed.
TEST(NetMessageParse, LengthsExactlyAtTheEndAreTaken) {
    // A count that takes every byte left is sound; one more is not (see above).
    sMsgTransferOwnership t;
    // Both lists share the 12 bytes from offset 28 on, so three transfer ids use them up.
    std::vector<uint8_t> b = With("kTransferOwnership", 20, 3);
    // The keep count must become 0 as well, since a single keep id would now need 28 + 12 + 4 = 44
    // bytes of a 40-byte message.
    PutU32(b, 24, 0);
    ASSERT_TRUE(ParseNetMessage(b, &t));
    EXPECT_EQ(t.transfer.count, 3u);
    // The third id comes from bytes 36 to 39, so this shows that the list really reaches the last
    // byte of the message.
    EXPECT_EQ(t.transfer[2], 0x103u);
    EXPECT_EQ(t.keep.count, 0u);

    sMsgObjectCreate create;
    std::vector<uint8_t> c = LoadGolden("kObjectCreate");
    // Grows the message to 144 bytes of fixed part plus the largest allowed custom data; the new
    // bytes are 0x11. The cap itself is accepted and one byte more is refused by the test above.
    c.resize(144 + kMaxCustomDataBytes, 0x11);
    PutU32(c, 140, kMaxCustomDataBytes);
    ASSERT_TRUE(ParseNetMessage(c, &create));
    EXPECT_EQ(create.customData.size(), kMaxCustomDataBytes);
}

// These messages are accepted and corrected, not refused. Code that uses the parsed struct may
// rely on the corrected values, while the raw bytes still hold what was sent.
TEST(NetMessageParse, ReceivedFieldsAreMadeSafeToUse) {
    // A collision's extra count never exceeds the four bytes it describes.
    sMsgObjectCollision collision;
    std::vector<uint8_t> b = LoadGolden("kObjectCollision");
    // Byte 37 is the extra count, and the four bytes it describes are 38 to 41, the end of the
    // 42-byte layout. 200 is therefore cut down to 4.
    b[37] = 200;
    ASSERT_TRUE(ParseNetMessage(b, &collision));
    EXPECT_EQ(collision.extraCount, 4);

    // A joined record: texts always end in a zero; the blob it names did not travel.
    sMsgPlayerJoined joined;
    b = LoadGolden("kPlayerJoined");
    // Fills the whole text field so that no zero is left in it. The record follows the 12-byte
    // header, hence the 12 in the offset.
    std::memset(&b[12 + offsetof(sPilotRecord, name)], 'n', kPilotTextBytes);
    std::memset(&b[12 + offsetof(sPilotRecord, secondText)], 's', kPilotTextBytes);
    PutU32(b, 12 + offsetof(sPilotRecord, blobLength), 500);
    ASSERT_TRUE(ParseNetMessage(b, &joined));
    // 63 characters remain because the parser gives up the last byte of the field for the zero.
    // Without it strlen would run on into the next field.
    EXPECT_EQ(std::strlen(joined.record.name), 63u);
    EXPECT_EQ(std::strlen(joined.record.secondText), 63u);
    // A length kept at 500 would describe bytes the receiver does not have, so it has to read as
    // 0.
    EXPECT_EQ(Val(joined.record.blobLength), 0u);

    // An object's type name always ends in a zero.
    sMsgObjectCreate create;
    b = LoadGolden("kObjectCreate");
    // In kObjectCreate the object header starts at 16 and not at 12, and runs for 128 bytes up to
    // the custom data at 144.
    std::memset(&b[16 + offsetof(sNetObjectHeader, typeName)], 'T', kNetObjectTypeNameBytes);
    ASSERT_TRUE(ParseNetMessage(b, &create));
    // The bound of 16 keeps the test itself inside the field if the zero is missing; the result
    // would then be 16 and not 15.
    EXPECT_EQ(strnlen(create.header.typeName, 16), 15u);

    // Texts end at their first zero; the zero after a map name may be missing.
    sMsgSendMapData map;
    b = LoadGolden("kSendMapData");
    // The name occupies bytes 17 to 20, so a zero at 19 leaves two characters. The length field
    // still reports 4, which means nameLength and name.size() may differ.
    b[19] = 0;
    ASSERT_TRUE(ParseNetMessage(b, &map));
    EXPECT_EQ(map.name, "FF");
    EXPECT_EQ(map.nameLength, 4u);
}

TEST(NetMessageParse, HeadersAreReadOnlyWhenWhole) {
    // One byte less than the 12-byte header.
    std::vector<uint8_t> eleven(11, 17);
    sNetMessageHeader h;
    EXPECT_FALSE(ReadNetHeader(eleven, &h));
    // Type 0 is the answer for bytes too short to hold a header, so callers can switch on the type
    // without a size check of their own.
    EXPECT_EQ(NetMessageType(eleven), 0);
    std::vector<uint8_t> server = LoadGolden("kNetIDBlock");
    EXPECT_EQ(NetMessageType(server), kNetIDBlock);
}

}  // namespace
