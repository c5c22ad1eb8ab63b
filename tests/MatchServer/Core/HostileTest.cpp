// Messages a hostile client may send: every shortened form of every message, counts and
// lengths that reach past the end, and ids that are not the sender's. Each is dropped whole:
// nothing relayed, nothing stored, nobody removed.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "tests/MatchServer/Core/FakeServer.h"

namespace {

// Hands a fake server with two joined players messages that are cut short, lie about their own
// lengths or name things the sender does not own, and checks that the server's state is untouched.
// Messages are built whole as bytes, then shortened or written with false counts, and most reach
// the server through ExpectDropped, which also clears the sent list for the next case. The
// ownership test needs a real object in place, so it makes its own checks instead. The pilot
// record test runs without a server and calls a player object directly.
class HostileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.JoinActive(2);  // the host
        server.JoinActive(3);
        // Whatever the joins sent must go, or the first check for an empty sent list would fail.
        server.ClearSent();
    }

  public:
    // Refused: no reply, no relay, no kDie, and the sender is still there.
    void ExpectDropped(const std::vector<uint8_t>& bytes, uint32_t sender = 3) {
        server.Receive(sender, bytes);
        EXPECT_TRUE(server.Sent().empty());
        EXPECT_TRUE(server.HasPlayer(sender));
        // Holds only while the test has created no object itself.
        EXPECT_EQ(server.ObjectCount(), 0u);
        server.ClearSent();
    }
    cFakeServer server;
};

// Builds the message once and passes each prefix to the check. The sender is spelled out as 3
// because default arguments do not apply in a call through a member pointer.
template <class M>
void ShortenEvery(HostileTest& test, const M& message,
                  void (HostileTest::*check)(const std::vector<uint8_t>&, uint32_t)) {
    const std::vector<uint8_t> whole = BuildNetMessage(message);
    // Stops one byte short of the fixed part: a type with 20 fixed bytes is tried at 1 to 19
    // bytes, so each prefix lacks some field it must have.
    for (size_t n = 1; n < NetMessageFixedBytes<M>(); ++n) {
        SCOPED_TRACE(::testing::Message() << "type " << int(M::kType) << ", " << n << " bytes");
        (test.*check)(std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)), 3);
    }
}

TEST_F(HostileTest, EveryShortenedMessageIsDropped) {
    const uint8_t bytes[] = {1, 2, 3, 4};
    sMsgObjectCreate create;
    create.header.netId = 20001;
    sMsgObjectCollision collision;
    collision.netId1 = 20001;
    sMsgObjectStackXFer xfer;
    xfer.data = bytes;
    sMsgObjectStackPush push;
    push.data = bytes;
    sMsgSendMapData map;
    map.name = "FF02";
    // A tuple, because each message is a type of its own and ShortenEvery takes the fixed size
    // from that type.
    const auto messages = std::make_tuple(
        create, sMsgObjectUpdate{0, 20001, {}}, sMsgRawData{0, 1, bytes}, collision,
        sMsgPlayerLeft{3, 0}, sMsgSetPlayersObject{3, 5}, sMsgPingResponse{1},
        sMsgObjectRemove{1, 2}, sMsgPlayerChanged{0, 3, bytes}, sMsgRequestPlayerState{3},
        sMsgPlayerReadyPlayers{0xFF}, sMsgPlayerReadyObjects{0xFF}, map, sMsgAssignPoints{3, 0},
        sMsgSetAlarm{1, 0, 5}, sMsgGroupCreate{1, 0}, sMsgGroupDestroy{1},
        sMsgGroupAssociate{3, 1, 1}, sMsgNominateHost{3}, sMsgTransferOwnership{3, 2, {}, {}}, xfer,
        push, sMsgObjectStackPop{20001, 1}, sMsgSetGameStatus{1}, sMsgWantNewOccupant{3, "a", "b"},
        sMsgNewOccupantAck{3, 1}, sMsgRemoveOccFromPool{"a", "b"}, sMsgRawConfigData{bytes});
    std::apply(
        [&](const auto&... m) { (ShortenEvery(*this, m, &HostileTest::ExpectDropped), ...); },
        messages);
}

// A message of the given type: the header, then the values.
std::vector<uint8_t> Raw(uint8_t type, std::initializer_list<uint32_t> words,
                         std::vector<uint8_t> tail = {}) {
    // 12 bytes for the header, 4 for each value, then the tail: five values and no tail make 32
    // bytes. Nothing compares the values with the tail, so a count may claim more than follows.
    std::vector<uint8_t> bytes(12 + words.size() * 4 + tail.size());
    sByteWriter w(bytes.data(), bytes.size());
    WriteNetHeader(w, type, kClientStamp);
    for (uint32_t v : words) w.U32(v);
    w.Bytes(tail.data(), tail.size());
    return bytes;
}

TEST_F(HostileTest, CountsAndLengthsPastTheEnd) {
    std::vector<uint8_t> header(128, 0);
    header[0] = 0x21;  // net id 20001 (0x4E21)
    header[1] = 0x4E;
    auto createWithLength = [&](uint32_t customLength, size_t customBytes) {
        // A copy, so that one case's length does not leak into the next.
        std::vector<uint8_t> h = header;
        // The length is written low byte first into the last four of the 128 header bytes: 100
        // becomes 0x64, 0, 0, 0.
        h[124] = uint8_t(customLength);
        h[125] = uint8_t(customLength >> 8);
        h[126] = uint8_t(customLength >> 16);
        h[127] = uint8_t(customLength >> 24);
        // Adds the bytes really sent, whatever the length claims: with 100 and 10, ten bytes
        // follow a header that promises a hundred.
        h.resize(128 + customBytes, 0x55);
        return Raw(kObjectCreate, {0}, h);
    };
    // Some counts are picked for 32-bit arithmetic: 0x40000000 ids of 4 bytes come to 2^32, which
    // wraps to 0, so a size worked out in 32 bits would seem to fit. The map and config cases come
    // from the host, so a missing host role cannot be why they are dropped.
    const struct {
        const char* why;
        uint32_t sender;  // 2 is the host
        std::vector<uint8_t> bytes;
    } kCases[] = {
        {"custom data longer than any object", 3, createWithLength(0x7FFFFFFF, 16)},
        {"custom data past the end", 3, createWithLength(100, 10)},
        {"transfer count past the end", 3, Raw(kTransferOwnership, {3, 2, 0x40000000, 0, 20001})},
        {"kept count past the end", 3, Raw(kTransferOwnership, {3, 2, 0, 0xFFFFFFFF})},
        {"stack bytes past the end", 3, Raw(kObjectStackXFer, {20001, 1000}, {1, 2})},
        {"raw data past the end", 3, Raw(kRawData, {0, 1, 0xFFFFFFF0}, {1})},
        {"map name past the end", 2, Raw(kSendMapData, {}, {1, 0xFF, 0xFF, 0xFF, 0xFF, 'F'})},
        {"packed player past the end", 3, Raw(kPlayerChanged, {0, 3, 5000}, {3, 0, 0, 0})},
        {"score records past the end", 3, Raw(kAssignPoints, {3, 0x10000000})},
        {"config past the end", 2, Raw(kRawConfigData, {0x7FFFFFFF}, {1})},
        {"pool text past the end", 3, Raw(kRemoveOccFromPool, {}, {200, 'a'})},
        {"bundle fragment past the end", 3, Raw(kMultiMessage, {1, 100, 90}, {17, 4})},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        ExpectDropped(c.bytes, c.sender);
    }
}

TEST_F(HostileTest, OthersObjectsAndUnknownIdsAreRefused) {
    sMsgObjectCreate create;
    // Blocks are given in the order of asking, so player 3 asks first and player 2's block then
    // starts at 20001, the id the cases below use.
    ASSERT_EQ(server.IdBlock(3), 10001u);
    create.header.netId = server.IdBlock(2);
    ASSERT_EQ(create.header.netId, 20001u);
    server.Send(2, create);
    server.ClearSent();
    const uint8_t stack[] = {1};
    sMsgObjectStackXFer xfer;
    xfer.netId = 20001;
    xfer.data = stack;
    sMsgObjectStackXFer unknownXfer = xfer;
    // Below 10001, where the first block starts, so it belongs to no player.
    unknownXfer.netId = 777;
    const struct {
        const char* why;
        std::vector<uint8_t> bytes;
    } kCases[] = {
        {"stack of another's object", BuildNetMessage(xfer)},
        {"stack of an unknown object", BuildNetMessage(unknownXfer)},
        {"pop of an unknown object", BuildNetMessage(sMsgObjectStackPop{777, 1})},
        {"remove of another's object", BuildNetMessage(sMsgObjectRemove{20001, 20001})},
        {"another's group membership", BuildNetMessage(sMsgGroupAssociate{2, 1, 1})},
        {"a leave in another's name", BuildNetMessage(sMsgPlayerLeft{2, 0})},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        server.Receive(3, c.bytes);
        EXPECT_EQ(server.OwnerOf(20001), 2u);
        EXPECT_TRUE(server.HasPlayer(2));
        EXPECT_TRUE(server.HasPlayer(3));
        // Even an empty stack transfer would give the object a copy with room, so 0 shows that
        // none was made.
        EXPECT_EQ(server.StackOf(20001).first, 0u);
        server.ClearSent();
    }
}

}  // namespace

namespace {

// A pilot record blob may not grow the server's copy past its room, whatever length the
// client writes.
TEST(PilotRecordTest, BlobsAreCappedAndCheckedAgainstTheBytes) {
    cServerPlayer player(nullptr, 3);
    // As large as the longest case, so that the byte counts passed below stay inside the buffer.
    std::vector<uint8_t> record(kPilotRecordBytes + 100, 0);
    auto setBlobLength = [&](uint32_t n) {
        std::memcpy(record.data() + offsetof(sPilotRecord, blobLength), &n, 4);
    };
    const struct {
        const char* why;
        size_t bytes;
        uint32_t blobLength;
        // A blob of 100 bytes is accepted with 99 bytes after the fixed part, because the fixed
        // part already counts for one of them. With 50 it is refused.
        bool ok;
    } kCases[] = {
        {"fixed part only", kPilotRecordBytes, 0, true},
        {"shorter than the fixed part", kPilotRecordBytes - 1, 0, false},
        {"blob within the bytes", kPilotRecordBytes + 99, 100, true},
        {"blob past the bytes", kPilotRecordBytes + 50, 100, false},
        {"blob past any record's room", kPilotRecordBytes + 100, 0x7FFFFFFF, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        setBlobLength(c.blobLength);
        EXPECT_EQ(player.SetFromPilotRecord(record.data(), c.bytes), c.ok);
    }

    // A packed change whose blob is longer than the room: refused, the record unchanged.
    std::vector<uint8_t> packed = {3, 0, 0, 0, 10, 0xD0, 0x07};  // blob of 2000 bytes
    // All 2000 bytes are present, so the refusal must come from the room and not from a short
    // message.
    packed.resize(packed.size() + 2000, 0x41);
    packed.push_back(0);
    // Read rather than assumed, since the accepted cases above changed this same player's record.
    const uint32_t before = player.Record().blobLength;
    EXPECT_EQ(player.ApplyPlayerChange(packed.data(), packed.size()), ePlayerChange::kMalformed);
    const uint32_t after = player.Record().blobLength;  // a packed field: copied, not bound
    EXPECT_EQ(after, before);
}

}  // namespace
