// Every message type against its golden vector, both ways: built from known fields it gives
// the golden bytes; parsed from the golden bytes it gives a message that builds the same bytes
// again. Fields that a rebuild cannot show are checked one by one below.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/Network/NetCommon/NetMessages.h"
#include "Plugins/Network/NetCommon/Packer.h"
#include "tests/Plugins/Network/NetCommon/GoldenFiles.h"

namespace {

// The two std::function members hide the message type, so cases for unrelated message structs can
// sit in one vector and run through one loop. `file` is the name LoadGolden takes, without folder
// or extension.
struct sGoldenCase {
    std::string file;
    std::function<std::vector<uint8_t>()> build;
    // Parses the bytes and builds the result again; empty when the parse fails.
    std::function<std::vector<uint8_t>(std::span<const uint8_t>)> reparse;
};

// Both lambdas capture by copy, so a case stays usable after its arguments are gone. A view inside
// the message is copied as a view, though, and the bytes behind it must live until the case has
// run. The stamp is passed to the rebuild as well, so that a server vector gets its server bit and
// time back.
template <class M>
sGoldenCase Case(std::string file, M message, sNetStamp stamp = kClientStamp) {
    return {file, [=] { return BuildNetMessage(message, stamp); },
            [=](std::span<const uint8_t> bytes) {
                M parsed;
                // Empty never equals a golden vector, since the test first asserts that the vector
                // is not empty; a failed parse therefore shows as a mismatch.
                if (!ParseNetMessage(bytes, &parsed)) return std::vector<uint8_t>{};
                return BuildNetMessage(parsed, stamp);
            }};
}

// These arrays have static storage, which lets the messages below refer to them without owning a
// copy.
const uint8_t kHello[] = {'h', 'e', 'l', 'l', 'o'};
const uint8_t kReply[] = {1, 2, 3};
const uint8_t kStack[] = {1, 2, 3, 4, 5, 6};
const uint8_t kPush[] = {7, 8, 9};
const uint8_t kOptions[] = {0x84, 0, 0, 0, 1, 0, 0, 0};
// Little-endian ids written out as bytes: 02 01 00 00 is 0x102. The counts given with these arrays
// are ids, not bytes, so 8 bytes go with a count of 2.
const uint8_t kTransferIds[] = {0x01, 0x01, 0, 0, 0x02, 0x01, 0, 0};
const uint8_t kKeepIds[] = {0x03, 0x01, 0, 0};
// Each entry is table, index, increment; the second one is read back field by field in a later
// test.
const sScoreDelta kDeltas[] = {{0, 14, 100}, {1, 36, -1}};

// Returns an owned vector, so the local record may go away when the function ends.
std::vector<uint8_t> PackedGolden(uint32_t flags) {
    sPilotRecordBuffer pilot;
    FillGoldenPilot(&pilot);
    std::vector<uint8_t> packed(kPilotRecordBufferBytes);
    // `size` goes in as the room available; the length PackPlayer returns then cuts the buffer to
    // the bytes in use.
    size_t size = packed.size();
    packed.resize(PackPlayer(&pilot.record, packed.data(), &size, flags));
    return packed;
}

// The returned cases run after this function has ended, so the packed bytes that messages may view
// are static. They are built on the first call and reused by later ones.
std::vector<sGoldenCase> AllCases() {
    static const cNetObject object = GoldenObject();
    static sPilotRecordBuffer pilot;
    FillGoldenPilot(&pilot);
    static std::vector<uint8_t> packedObject = [] {
        // 200 bytes is ample: the golden object packs to 83 with all flags, as the
        // too-small-buffer test below confirms. Unlike PackPlayer above, the length is taken here
        // from `size` after the call.
        std::vector<uint8_t> bytes(200);
        size_t size = bytes.size();
        PackObject(&object, bytes.data(), &size, kNetFlagsAll);
        bytes.resize(size);
        return bytes;
    }();
    // BuildersPackRecordsInPlace uses the same two flags, because both routes must end in the one
    // kPlayerChanged vector.
    static std::vector<uint8_t> packedPlayer =
        PackedGolden(kPilotChangeOccupant | kPilotChangeStats0);

    sMsgPlayerJoined joined;
    joined.record = pilot.record;
    joined.record.blobLength = 0;  // the blob does not travel with a joined record

    sMsgObjectCollision collision;
    collision.impact = 250;
    collision.netId1 = 0x101;
    collision.ownerId1 = 7;
    collision.netId2 = 0x202;
    collision.ownerId2 = 8;
    collision.value = -5;
    collision.kind = 1;
    collision.extraCount = 2;
    collision.extra[0] = 0xAA;
    collision.extra[1] = 0xBB;

    // A case without a stamp is built as the client's. kGameStart has a vector for each sender and
    // kTransferOwnership one for empty id lists; the part after the dot tells them apart.
    return {
        Case("kObjectCreate", ObjectCreateFrom(0x11223344, object)),
        Case("kObjectUpdate", sMsgObjectUpdate{0x11223344, 0x101, packedObject}),
        Case("kRawData", sMsgRawData{0, 0x77, kHello}),
        Case("kRawDataReply", sMsgRawDataReply{{9, 0x1234, kReply}}, kServerStamp),
        Case("kObjectCollision", collision),
        Case("kPlayerJoined", joined, kServerStamp),
        Case("kReqWorldDump", sMsgReqWorldDump{}),
        Case("kReqNetIDBlock", sMsgReqNetIDBlock{}),
        Case("kReqGo", sMsgReqGo{}),
        Case("kReqPlayers", sMsgReqPlayers{}),
        Case("kPlayerReady", sMsgPlayerReady{}),
        Case("kResignAsHost", sMsgResignAsHost{}),
        Case("kLastPlayerSent", sMsgLastPlayerSent{}, kServerStamp),
        Case("kLastObjectSent", sMsgLastObjectSent{}, kServerStamp),
        Case("kRequestMapData", sMsgRequestMapData{}),
        Case("kPlayerLeft", sMsgPlayerLeft{7, 0}),
        Case("kNetIDBlock", sMsgNetIDBlock{100, 199}, kServerStamp),
        Case("kSetPlayersObject", sMsgSetPlayersObject{7, 0x101}),
        Case("kPing", sMsgPing{0x12345}, kServerStamp),
        Case("kPingResponse", sMsgPingResponse{0x12345}),
        Case("kSetTime", sMsgSetTime{0x12345, 42}, kServerStamp),
        Case("kDie", sMsgDie{4}, kServerStamp),
        Case("kGo", sMsgGo{7, 0x0A0B0C0D}, kServerStamp),
        Case("kObjectRemove", sMsgObjectRemove{5, 7}),
        Case("kPlayerChanged", sMsgPlayerChanged{0x11223344, 7, packedPlayer}),
        Case("kGameStart.client", sMsgGameStart{"Go!", false}),
        Case("kGameStart.server", sMsgGameStart{"Go!", true}, kServerStamp),
        Case("kRequestPlayerState", sMsgRequestPlayerState{3}),
        Case("kPlayerReadyPlayers", sMsgPlayerReadyPlayers{0xFF}),
        Case("kPlayerReadyObjects", sMsgPlayerReadyObjects{{0xFF}}),
        Case("kAllPlayersInState", sMsgAllPlayersInState{-1}, kServerStamp),
        Case("kSendMapData", sMsgSendMapData{1, 0, "FF01"}),
        Case("kAssignPoints", AssignPointsFrom(8, kDeltas)),
        Case("kSetAlarm", sMsgSetAlarm{3, 123456, 30000}),
        Case("kGroupCreate", sMsgGroupCreate{5, 0xFFFFFFFF}),
        Case("kGroupDestroy", sMsgGroupDestroy{5}),
        Case("kGroupAssociate", sMsgGroupAssociate{7, 5, 1}),
        Case("kNominateHost", sMsgNominateHost{8}),
        Case("kTransferOwnership", sMsgTransferOwnership{7, 8, {kTransferIds, 2}, {kKeepIds, 1}}),
        Case("kTransferOwnership.empty", sMsgTransferOwnership{7, 8, {}, {}}),
        Case("kObjectStackXFer", sMsgObjectStackXFer{0x101, kStack}),
        Case("kObjectStackPush", sMsgObjectStackPush{{0x101, kPush}}),
        Case("kObjectStackPop", sMsgObjectStackPop{0x101, 3}),
        Case("kSetGameStatus", sMsgSetGameStatus{1}),
        Case("kWantNewOccupant", sMsgWantNewOccupant{7, "SPITFIRE", "ALLIED"}),
        Case("kNewOccupantAck", sMsgNewOccupantAck{7, -2}),
        Case("kRemoveOccFromPool", sMsgRemoveOccFromPool{"SPITFIRE", "AXIS"}),
        Case("kRawConfigData", sMsgRawConfigData{kOptions}),
    };
}

TEST(NetMessageGolden, EveryMessageBuildsAndParsesItsGoldenBytes) {
    for (const sGoldenCase& c : AllCases()) {
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> golden = LoadGolden(c.file);
        // LoadGolden returns an empty vector for a missing or malformed file. Without this check,
        // a build or parse that also came back empty would compare equal and pass. As an ASSERT it
        // ends the whole test, so later cases do not run.
        ASSERT_FALSE(golden.empty());
        EXPECT_EQ(c.build(), golden);
        // Proves that parser and builder agree with the file, though a misreading both of them
        // share could still pass; the field checks further down cover that.
        EXPECT_EQ(c.reparse(golden), golden);
    }
}

TEST(NetMessageGolden, EveryBuiltTypeHasAGoldenVector) {
    // The reserved types 1, 8, 10 and 11 have no layout; every other type has a vector.
    std::vector<uint8_t> covered;
    // The type is read from the file's bytes, not from the case's name. Server vectors have bit 7
    // set in that byte, so the search below relies on NetMessageType returning the type without
    // it.
    for (const sGoldenCase& c : AllCases()) covered.push_back(NetMessageType(LoadGolden(c.file)));
    covered.push_back(kMultiMessage);  // MultiMessageTest
    // Types end at 127 because bit 7 marks the sender.
    for (int type = 1; type < 128; ++type) {
        // A number without a name is a gap in the list, not a type that lacks a vector.
        if (!NetMessageTypeName(uint8_t(type))) continue;
        bool reserved = type == kWorldDump || type == kReqTime || type == kTerrainCollision ||
                        type == kGameOver;
        bool has = std::find(covered.begin(), covered.end(), type) != covered.end();
        // Works both ways: a named type without a vector fails, and so does a reserved type that
        // has gained one. A new named type therefore needs a case in AllCases or a place among the
        // reserved ones.
        EXPECT_EQ(has, !reserved) << NetMessageTypeName(uint8_t(type));
    }
}

TEST(NetMessageGolden, ParsedFieldsThatARebuildDoesNotShow) {
    // Parsed views point into the bytes they came from: each keeps its bytes.
    sMsgGameStart start;
    const std::vector<uint8_t> serverForm = LoadGolden("kGameStart.server");
    ASSERT_TRUE(ParseNetMessage(serverForm, &start));
    EXPECT_EQ(start.text, "Go!");  // the counted zero is not part of the text
    const std::vector<uint8_t> clientForm = LoadGolden("kGameStart.client");
    ASSERT_TRUE(ParseNetMessage(clientForm, &start));
    EXPECT_EQ(start.text, "Go!");

    sMsgSendMapData map;
    const std::vector<uint8_t> mapBytes = LoadGolden("kSendMapData");
    ASSERT_TRUE(ParseNetMessage(mapBytes, &map));
    EXPECT_EQ(map.flag, 1);
    // The case was built with 0 in this field, so the builder works out the length from the text:
    // "FF01" gives 4, with no terminator counted.
    EXPECT_EQ(map.nameLength, 4u);
    EXPECT_EQ(map.name, "FF01");

    sMsgAssignPoints points;
    const std::vector<uint8_t> pointBytes = LoadGolden("kAssignPoints");
    ASSERT_TRUE(ParseNetMessage(pointBytes, &points));
    // Stops the test before Delta(1) is read from a message with fewer entries; the count checks
    // on the transfer lists do the same.
    ASSERT_EQ(points.count, 2u);
    EXPECT_EQ(points.Delta(1).table, 1);
    EXPECT_EQ(points.Delta(1).index, 36);
    EXPECT_EQ(points.Delta(1).increment, -1);

    sMsgTransferOwnership transfer;
    const std::vector<uint8_t> transferBytes = LoadGolden("kTransferOwnership");
    ASSERT_TRUE(ParseNetMessage(transferBytes, &transfer));
    ASSERT_EQ(transfer.transfer.count, 2u);
    // The second id, so this also shows that indexing steps by whole 4-byte ids.
    EXPECT_EQ(transfer.transfer[1], 0x102u);
    ASSERT_EQ(transfer.keep.count, 1u);
    EXPECT_EQ(transfer.keep[0], 0x103u);

    sMsgPlayerJoined joined;
    const std::vector<uint8_t> joinedBytes = LoadGolden("kPlayerJoined");
    ASSERT_TRUE(ParseNetMessage(joinedBytes, &joined));
    EXPECT_EQ(Val(joined.record.playerId), 7u);
    EXPECT_STREQ(joined.record.name, "Pilot Seven");
    EXPECT_EQ(Val(joined.record.stats[1][36]), 5);
    // FillGoldenPilot stored each index as its value, so 79 in the last place shows that the array
    // arrived whole and unshifted.
    EXPECT_EQ(Val(joined.record.wholeOnly[79]), 79);

    sMsgWantNewOccupant want;
    const std::vector<uint8_t> wantBytes = LoadGolden("kWantNewOccupant");
    ASSERT_TRUE(ParseNetMessage(wantBytes, &want));
    EXPECT_EQ(want.textA, "SPITFIRE");
    EXPECT_EQ(want.textB, "ALLIED");
}

TEST(NetMessageGolden, ServerBitAndServerTimeAreWrittenOnlyByTheServer) {
    std::vector<uint8_t> client = BuildNetMessage(sMsgPing{1});
    std::vector<uint8_t> server = BuildNetMessage(sMsgPing{1}, kServerStamp);
    // Byte 1 of a message holds its type. The two pings differ there by bit 7 alone.
    EXPECT_EQ(client[1], kPing);
    EXPECT_EQ(server[1], kPing | kServerTypeBit);
    sNetMessageHeader h;
    ASSERT_TRUE(ReadNetHeader(server, &h));
    EXPECT_EQ(h.serverTime, 0x0A0B0C0Du);
    // Stays zero even in a server-built message: the stamp fills the server time only.
    EXPECT_EQ(h.receiveTime, 0u);
    ASSERT_TRUE(ReadNetHeader(client, &h));
    EXPECT_EQ(h.serverTime, 0u);
    // Receivers mask bit 7 off: a server-built message parses like a client's.
    sMsgPing ping;
    EXPECT_TRUE(ParseNetMessage(server, &ping));
}

TEST(NetMessageGolden, BuildersPackRecordsInPlace) {
    // kPlayerChanged built from the record matches the vector built from the packed bytes.
    sPilotRecordBuffer pilot;
    FillGoldenPilot(&pilot);
    std::vector<uint8_t> buffer(2048);
    // The writer works on the vector's own memory, so the vector must keep its size until the
    // build is done; only then is it cut to the bytes written.
    sByteWriter w(buffer.data(), buffer.size());
    ASSERT_TRUE(BuildPlayerChanged(w, kClientStamp, 0x11223344, 7, pilot.record,
                                   kPilotChangeOccupant | kPilotChangeStats0));
    buffer.resize(w.Size());
    EXPECT_EQ(buffer, LoadGolden("kPlayerChanged"));

    cNetObject object = GoldenObject();
    // The resize above shrank the buffer to the first message. This restores the full room and
    // clears the old bytes before a second writer is set on it.
    buffer.assign(2048, 0);
    sByteWriter u(buffer.data(), buffer.size());
    ASSERT_TRUE(BuildObjectUpdate(u, kClientStamp, 0x11223344, 0x101, object, kNetFlagsAll));
    buffer.resize(u.Size());
    EXPECT_EQ(buffer, LoadGolden("kObjectUpdate"));
}

TEST(NetMessageGolden, BuildersReportTheRoomTheyNeedInsteadOfACutMessage) {
    // Every group at its largest and a 972-byte blob: more than kPlayerChanged's usual 2048.
    sPilotRecordBuffer pilot;
    FillGoldenPilot(&pilot);
    // Fills bytes 0 to 62. The terminator after them is the zero that FillGoldenPilot left there,
    // so this must come after that call.
    std::memset(pilot.record.name, 'n', 63);
    std::memset(pilot.record.secondText, 's', 63);
    for (int t = 0; t < kPilotStatTables; ++t)
        for (int i = 0; i < kPilotStatEntries; ++i) pilot.record.stats[t][i] = 1;
    // Only the length changes. The blob still starts with DE AD BE, followed by zeros from the
    // cleared buffer, which does not matter since sizes are what is tested.
    pilot.record.blobLength = kMaxPilotBlobBytes;
    size_t packed = PackedPlayerSize(&pilot.record, kPilotChangeAll);
    // 1210 + 972 = 2182 bytes for the packed record alone, already more than the 2048 offered
    // below.
    EXPECT_EQ(packed, 1210u + kMaxPilotBlobBytes);

    // The 0xCC fill makes any byte the builder writes past the fixed fields visible.
    std::vector<uint8_t> buffer(2048, 0xCC);
    sByteWriter w(buffer.data(), buffer.size());
    EXPECT_FALSE(BuildPlayerChanged(w, kClientStamp, 0, 7, pilot.record, kPilotChangeAll));
    // Size counts the bytes needed, not those written: 24 fixed bytes + 2182 = 2206, although the
    // buffer ends at 2048. A caller can use that number to retry with enough room.
    EXPECT_EQ(w.Size(), 24 + packed);
    // Only the message's fixed fields went out: no record without its end.
    EXPECT_EQ(buffer[24], 0xCC);

    cNetObject object = GoldenObject();
    // 30 bytes hold the 20 fixed ones but not the 83 of the packed object, so the writer must
    // report 103.
    std::vector<uint8_t> small(30);
    sByteWriter u(small.data(), small.size());
    EXPECT_FALSE(BuildObjectUpdate(u, kClientStamp, 0, 0x101, object, kNetFlagsAll));
    EXPECT_EQ(u.Size(), 20 + 83u);
}

TEST(NetMessageGolden, FieldsThatCannotBeRepresentedFailTheBuild) {
    // An empty vector is how BuildNetMessage reports failure. The long text is placed first in one
    // message and second in the other, so both positions are tried.
    std::string longText(256, 'x');
    EXPECT_TRUE(BuildNetMessage(sMsgWantNewOccupant{7, longText, "B"}).empty());
    EXPECT_TRUE(BuildNetMessage(sMsgRemoveOccFromPool{"A", longText}).empty());
    // One byte over the limit, the smallest size that has to be refused.
    std::vector<uint8_t> tooMuch(kMaxCustomDataBytes + 1);
    sMsgObjectCreate create;
    create.customData = tooMuch;
    EXPECT_TRUE(BuildNetMessage(create).empty());
}

TEST(NetMessageNames, LogNamesFollowTheClientsRange) {
    EXPECT_STREQ(NetMessageTypeName(kTransferOwnership), "kTransferOwnership");
    EXPECT_STREQ(NetMessageTypeName(kRawDataReply | kServerTypeBit), "kRawDataReply");
    // 26 has no name, and the coverage test above relies on this null to skip such gaps.
    EXPECT_EQ(NetMessageTypeName(26), nullptr);
    EXPECT_EQ(NetMessageLogName(kWorldDump), "[kWorldDump]");
    EXPECT_EQ(NetMessageLogName(kSetAlarm | kServerTypeBit), "[kSetAlarm]");
    // kGroupCreate is a valid type with its own vector, yet it logs as unknown: the log names stop
    // short of the full list of types. Text that expects a name in the log must allow for this
    // numbered form.
    EXPECT_EQ(NetMessageLogName(kGroupCreate), "[Unknown (49)]");
    EXPECT_EQ(NetMessageLogName(30), "[Unknown (30)]");
}

}  // namespace
