// PackPlayer, UnpackPlayer, ComparePlayers and GetPackedPlayerID: golden records both ways,
// sizes, the change flags, and hostile records.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/Network/NetCommon/Packer.h"
#include "tests/Plugins/Network/NetCommon/GoldenFiles.h"

namespace {

// PackPlayer takes the capacity in size and leaves the packed size there, so on success both
// numbers agree. When the buffer is too small it returns 0 but leaves the needed size, and the
// comparison here fails.
std::vector<uint8_t> Pack(const sPilotRecord& record, uint32_t flags) {
    std::vector<uint8_t> bytes(4096);
    size_t size = bytes.size();
    size_t written = PackPlayer(&record, bytes.data(), &size, flags);
    EXPECT_EQ(written, size);
    bytes.resize(written);
    return bytes;
}

// The room passed is that of the whole buffer, not of the bare record, so a blob has space behind
// the fixed part.
bool Unpack(const std::vector<uint8_t>& bytes, sPilotRecordBuffer* into) {
    return UnpackPlayer(bytes.data(), bytes.size(), &into->record, sizeof *into);
}

// Compares raw bytes, so it also sees changes that ComparePlayers ignores, such as value F, the
// whole-record bytes and what follows a name's zero.
bool SameBuffers(const sPilotRecordBuffer& a, const sPilotRecordBuffer& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(PlayerPacker, GoldenRecordsBothWays) {
    sPilotRecordBuffer golden;
    FillGoldenPilot(&golden);
    EXPECT_EQ(Pack(golden.record, kPilotChangeAll), LoadGolden("PackedPlayer.all"));
    EXPECT_EQ(Pack(golden.record, 0), LoadGolden("PackedPlayer.none"));

    // Unpacked over an empty record, everything packed comes back; the 80 whole-record bytes
    // do not travel.
    sPilotRecordBuffer received{};
    ASSERT_TRUE(Unpack(LoadGolden("PackedPlayer.all"), &received));
    // ComparePlayers does not look at value F or the whole-record bytes, so those are checked by
    // hand below: value F travels, the last whole-record byte stays 0.
    EXPECT_EQ(ComparePlayers(&received.record, &golden.record), 0u);
    EXPECT_EQ(Val(received.record.playerId), 7u);
    EXPECT_EQ(Val(received.record.valueF), 0x0Fu);
    EXPECT_EQ(Val(received.record.wholeOnly[79]), 0);

    sPilotRecordBuffer idOnly{};
    ASSERT_TRUE(Unpack(LoadGolden("PackedPlayer.none"), &idOnly));
    EXPECT_EQ(idOnly.record.playerId, 7u);
    // The id is the first four bytes of a packed record. With 3 bytes there is no complete id, and
    // the answer is 0.
    EXPECT_EQ(GetPackedPlayerID(LoadGolden("PackedPlayer.all").data(), 174), 7u);
    EXPECT_EQ(GetPackedPlayerID(LoadGolden("PackedPlayer.all").data(), 3), 0u);
}

TEST(PlayerPacker, EveryGroupAtItsLargestWithoutABlobIs1210Bytes) {
    sPilotRecordBuffer b;
    FillGoldenPilot(&b);
    std::memset(b.record.name, 'n', 63);
    std::memset(b.record.secondText, 's', 63);
    // A zero entry is left out of the packed list, so each one must be nonzero to reach the
    // largest size. An entry costs 5 bytes, one for the index and four for the value, and a full
    // table takes 1 + 4 + 64 * 5 = 325 bytes with its tag and count.
    for (int t = 0; t < kPilotStatTables; ++t)
        for (int i = 0; i < kPilotStatEntries; ++i) b.record.stats[t][i] = -1;
    b.record.blobLength = 0;
    EXPECT_EQ(PackedPlayerSize(&b.record, kPilotChangeAll), 1210u);
    // The room kPlayerChanged gives the packer holds a blob of at most 812 bytes.
    b.record.blobLength = 812;
    // 1210 + 812 = 2022 bytes fit in 2023, because one byte of the capacity must stay unused. With
    // a blob of 813 the record needs 2023, which equals the capacity and is refused; size then
    // holds that need.
    std::vector<uint8_t> out(2023);
    size_t size = out.size();
    EXPECT_EQ(PackPlayer(&b.record, out.data(), &size, kPilotChangeAll), 2022u);
    b.record.blobLength = 813;
    size = out.size();
    EXPECT_EQ(PackPlayer(&b.record, out.data(), &size, kPilotChangeAll), 0u);
    EXPECT_EQ(size, 2023u);
}

TEST(PlayerPacker, TooSmallABufferGetsTheNeededSizeAndNothingWritten) {
    sPilotRecordBuffer b;
    FillGoldenPilot(&b);
    // The packed record never fills the buffer's last byte: 174 bytes need a capacity of 175.
    for (size_t capacity : {size_t(0), size_t(5), size_t(174)}) {
        SCOPED_TRACE(capacity);
        // The fill pattern shows that a refused call writes no byte at all, not even the player id
        // at the front.
        std::vector<uint8_t> out(200, 0xCC);
        size_t size = capacity;
        EXPECT_EQ(PackPlayer(&b.record, out.data(), &size, kPilotChangeAll), 0u);
        EXPECT_EQ(size, 174u);
        EXPECT_EQ(out, std::vector<uint8_t>(200, 0xCC));
    }
    std::vector<uint8_t> out(175);
    size_t size = out.size();
    EXPECT_EQ(PackPlayer(&b.record, out.data(), &size, kPilotChangeAll), 174u);

    // A blob longer than any record buffer holds cannot be packed at all.
    b.record.blobLength = kMaxPilotBlobBytes + 1;
    // Here size comes back as 0 rather than as a needed size, since no larger buffer would help. A
    // caller that grows its buffer and tries again must tell the two answers apart.
    size = out.size();
    EXPECT_EQ(PackPlayer(&b.record, out.data(), &size, kPilotChangeBlob), 0u);
    EXPECT_EQ(size, 0u);
    size = out.size();
    // The oversized blob does no harm when its group is not asked for. The 30 bytes are 4 for the
    // id, 1 for the tag, 2 for the name length, 11 for the name, 11 for the other main fields and
    // 1 for the end tag.
    EXPECT_EQ(PackPlayer(&b.record, out.data(), &size, kPilotChangeMain), 30u);
}

TEST(PlayerPacker, TextsAreCutTo63CharactersAndTheReadingMovesPastAll) {
    // Player id 7, then tag 1 with a two-byte name length of 70, lowest byte first.
    std::vector<uint8_t> packed = {7, 0, 0, 0, 1, 70, 0};
    packed.resize(packed.size() + 70, 'N');
    // The rest of the main group, then tag 2 with value B and the end tag 0. If the reader moved
    // on by the 63 characters it keeps instead of the 70 sent, the last seven N would be taken for
    // these fields.
    const uint8_t kRest[] = {0x0A, 0, 0, 0, 0x0C, 2, 17, 3,
                             0,    0, 0, 2, 0x0B, 0, 0,  0,  // a group behind the long name
                             0};
    for (uint8_t b : kRest) packed.push_back(b);
    sPilotRecordBuffer r;
    // Filling the record with x proves that the unpacker writes the name's closing zero itself.
    std::memset(&r, 'x', sizeof r);
    ASSERT_TRUE(Unpack(packed, &r));
    EXPECT_EQ(std::string(r.record.name), std::string(63, 'N'));
    EXPECT_EQ(Val(r.record.pilotState), 3u);
    EXPECT_EQ(Val(r.record.valueB), 0x0Bu);
}

TEST(PlayerPacker, StatisticsListsClearTheirTableAndStayInside) {
    sPilotRecordBuffer r;
    FillGoldenPilot(&r);
    // A table with no entry clears the receiver's whole table.
    sPilotRecordBuffer zero{};
    std::vector<uint8_t> packed = Pack(zero.record, kPilotChangeStats1);
    // Player id 0, tag 7 for table 1, a four-byte count of 0 and the end tag. The empty list is
    // still sent, as it is what tells the receiver to clear the table.
    EXPECT_EQ(packed, (std::vector<uint8_t>{0, 0, 0, 0, 7, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(Unpack(packed, &r));
    for (int i = 0; i < kPilotStatEntries; ++i) EXPECT_EQ(Val(r.record.stats[1][i]), 0);
    EXPECT_EQ(Val(r.record.stats[0][6]), 1000);  // other tables untouched

    // Indexes from 64 on are skipped, not written behind the table.
    FillGoldenPilot(&r);
    sPilotRecordBuffer before = r;
    // Tag 8 is table 2, with a count of 3. The index is a whole byte on the wire and can say up to
    // 255 while a table has 64 entries. Bad entries are skipped and the good one behind them,
    // index 5 with value 9, is still read.
    std::vector<uint8_t> hostile = {7,   0, 0,  0, 8, 3, 0,
                                    0,   0, 64, 1, 1, 1, 1,  // would land in value D
                                    255, 2, 2,  2, 2,        // far behind the record
                                    5,   9, 0,  0, 0, 0};
    ASSERT_TRUE(Unpack(hostile, &r));
    EXPECT_EQ(Val(r.record.stats[2][5]), 9);
    EXPECT_EQ(Val(r.record.stats[2][20]), 0);
    EXPECT_EQ(Val(r.record.valueD), Val(before.record.valueD));
    EXPECT_EQ(std::memcmp(r.record.name, before.record.name, kPilotTextBytes), 0);
}

TEST(PlayerPacker, HostileRecordsChangeNothing) {
    std::vector<uint8_t> all = LoadGolden("PackedPlayer.all");
    // Offset 110, where the entry count of table 0 starts in the golden bytes. The terms are the
    // id, the main group with its 11-character name, value B, occupant, values D and E, the order
    // group and the tag of table 0. A change to the golden record's name or to the layout must be
    // followed here.
    const size_t kStats0Count = 4 + 1 + 2 + 11 + 4 + 3 + 4 + 5 + 5 + 9 + 5 + 56 + 1;
    const struct {
        const char* why;
        std::vector<uint8_t> bytes;
    } kCases[] = {
        {"statistics count past the end",
         [&] {
             auto b = all;
             PutU32(b, kStats0Count, 1000);
             return b;
         }()},
        {"statistics count that wraps when multiplied by 5",
         [&] {
             auto b = all;
             // 0xCCCCCCCD * 5 is 0x400000001, which leaves 1 in 32 bits. A length check on such a
             // product would accept the count, so it must be made without the overflow.
             PutU32(b, kStats0Count, 0xCCCCCCCD);
             return b;
         }()},
        {"name length past the end", {7, 0, 0, 0, 1, 0xFF, 0xFF, 'a', 'b'}},
        {"blob length past the end", {7, 0, 0, 0, 10, 5, 0, 1, 2, 3, 0}},
        {"blob longer than a record buffer holds",
         [] {
             std::vector<uint8_t> b = {7, 0, 0, 0, 10};
             b.push_back(uint8_t((kMaxPilotBlobBytes + 1) & 0xFF));
             b.push_back(uint8_t((kMaxPilotBlobBytes + 1) >> 8));
             b.resize(b.size() + kMaxPilotBlobBytes + 1, 0xAB);
             b.push_back(0);
             return b;
         }()},
        {"no end tag", {7, 0, 0, 0, 2, 1, 0, 0, 0}},
        {"shorter than a player id", {7, 0, 0}},
    };
    // A refused record must leave the receiver's copy exactly as it was, including groups that
    // were valid before the bad one.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sPilotRecordBuffer r;
        FillGoldenPilot(&r);
        sPilotRecordBuffer before = r;
        EXPECT_FALSE(Unpack(c.bytes, &r));
        EXPECT_TRUE(SameBuffers(r, before));
    }
    // The end tag is the last byte, so each shorter prefix, from 0 to 173 bytes, lacks it and must
    // be refused with nothing written.
    for (size_t n = 0; n < all.size(); ++n) {
        std::vector<uint8_t> cut(all.begin(), all.begin() + long(n));
        sPilotRecordBuffer r{};
        EXPECT_FALSE(Unpack(cut, &r)) << n;
        EXPECT_TRUE(SameBuffers(r, sPilotRecordBuffer{})) << n;
    }
}

TEST(PlayerPacker, TheBlobMustFitTheRecordsRoom) {
    // Tag 10 carries a blob with a two-byte length of 3. The last argument of UnpackPlayer is the
    // room in bytes, so these calls need the fixed part plus 3; one byte less is refused.
    std::vector<uint8_t> packed = {7, 0, 0, 0, 10, 3, 0, 0xDE, 0xAD, 0xBE, 0};
    // A bare record has no room behind its fixed part.
    sPilotRecordBuffer r{};
    EXPECT_FALSE(UnpackPlayer(packed.data(), packed.size(), &r.record, kPilotRecordBytes));
    EXPECT_FALSE(UnpackPlayer(packed.data(), packed.size(), &r.record, kPilotRecordBytes + 2));
    EXPECT_FALSE(UnpackPlayer(packed.data(), packed.size(), &r.record, kPilotRecordBytes - 1));
    ASSERT_TRUE(UnpackPlayer(packed.data(), packed.size(), &r.record, kPilotRecordBytes + 3));
    EXPECT_EQ(Val(r.record.blobLength), 3u);
    EXPECT_EQ(PilotBlob(&r.record)[2], 0xBE);
}

TEST(PlayerPacker, TagsAbove10EndTheRecord) {
    // Tag 11 ends the reading just as tag 0 does, and the call succeeds. The occupant group behind
    // it, tag 3, is not read, so the occupant stays 0.
    std::vector<uint8_t> packed = {7, 0, 0, 0, 2, 9, 0, 0, 0, 11, 3, 1, 1, 1, 1};
    sPilotRecordBuffer r{};
    ASSERT_TRUE(Unpack(packed, &r));
    EXPECT_EQ(Val(r.record.valueB), 9u);
    EXPECT_EQ(Val(r.record.occupantNetId), 0u);
}

TEST(PlayerPacker, CompareFindsTheGroupOfEveryField) {
    const struct {
        const char* field;
        void (*change)(sPilotRecord&);
        uint32_t flags;
    } kCases[] = {
        {"name", [](sPilotRecord& r) { r.name[0] = 'p'; }, kPilotChangeMain},
        {"value A", [](sPilotRecord& r) { r.valueA++; }, kPilotChangeMain},
        {"byte C", [](sPilotRecord& r) { r.byteC++; }, kPilotChangeMain},
        {"flight slot", [](sPilotRecord& r) { r.flightSlot = 255; }, kPilotChangeMain},
        {"side", [](sPilotRecord& r) { r.sideCode = 18; }, kPilotChangeMain},
        {"pilot state", [](sPilotRecord& r) { r.pilotState = 4; }, kPilotChangeMain},
        {"value B", [](sPilotRecord& r) { r.valueB++; }, kPilotChangeValueB},
        {"occupant", [](sPilotRecord& r) { r.occupantNetId++; }, kPilotChangeOccupant},
        {"value D", [](sPilotRecord& r) { r.valueD++; }, kPilotChangeValuesDE},
        {"value E", [](sPilotRecord& r) { r.valueE++; }, kPilotChangeValuesDE},
        {"order state", [](sPilotRecord& r) { r.orderState = 0; }, kPilotChangeOrders},
        {"pending order", [](sPilotRecord& r) { r.pendingOrders[6] = 1; }, kPilotChangeOrders},
        {"accepted order", [](sPilotRecord& r) { r.acceptedOrders[0] = 1; }, kPilotChangeOrders},
        {"statistics 0", [](sPilotRecord& r) { r.stats[0][63] = 1; }, kPilotChangeStats0},
        {"statistics 1", [](sPilotRecord& r) { r.stats[1][0] = 1; }, kPilotChangeStats1},
        {"statistics 2", [](sPilotRecord& r) { r.stats[2][31] = 1; }, kPilotChangeStats2},
        {"second text", [](sPilotRecord& r) { r.secondText[5] = 0; }, kPilotChangeSecondText},
        {"blob length", [](sPilotRecord& r) { r.blobLength = 2; }, kPilotChangeBlob},
        {"blob byte", [](sPilotRecord& r) { PilotBlob(&r)[2] = 0; }, kPilotChangeBlob},
        {"value F is not compared", [](sPilotRecord& r) { r.valueF++; }, 0},
        {"the whole-record bytes are not compared", [](sPilotRecord& r) { r.wholeOnly[3] = 99; },
         0},
        {"bytes after a name's zero are not compared", [](sPilotRecord& r) { r.name[40] = 'z'; },
         0},
    };
    sPilotRecordBuffer a;
    FillGoldenPilot(&a);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.field);
        // The copy takes the blob along, since it lies inside the buffer, so each case differs
        // from the original in one field.
        sPilotRecordBuffer b = a;
        c.change(b.record);
        EXPECT_EQ(ComparePlayers(&a.record, &b.record), c.flags);
        // What the flags name, packed and unpacked over the old copy, makes it equal again.
        sPilotRecordBuffer copy = a;
        // This ties the two functions together: if ComparePlayers named too few groups, the
        // receiver would still differ after the update.
        ASSERT_TRUE(Unpack(Pack(b.record, c.flags), &copy));
        EXPECT_EQ(ComparePlayers(&copy.record, &b.record), 0u);
    }
}

}  // namespace
