// The network event sink against recording fakes: what reaches the world, the occupants, the
// front end and the host, and that malformed records from the network are dropped or bounded.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/sByteReader.h"
#include "Include/sScoreDelta.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/Network/NetCommon/Packer.h"
#include "SimHost/CrashLog.h"
#include "SimHost/NetEventSink.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

namespace {

// The two machines of these tests. Occupants 100 and 101 carry the first id and count as this
// machine's own; 200 and 201 carry the second and count as another player's.
constexpr uint32_t kLocal = 7;
constexpr uint32_t kRemote = 9;

// One log shared by the fakes, so a test compares a single list and thereby checks the order of
// calls across world, occupants, front end and map, as well as the absence of extra ones.
struct cLog {
    std::vector<std::string> lines;
    void Add(const std::string& line) { lines.push_back(line); }
};

// Writes down its calls as text and changes nothing. Of network data and AI stacks it notes the
// length alone, so a test with those calls proves the routing and the size, not the bytes.
class cOccupant : public cFakeOccupant {
  public:
    cOccupant(cLog* log, std::string name, uint32_t user)
        : mLog(log), mName(std::move(name)), mUser(user) {}
    uint32_t GetUserID() override { return mUser; }
    void Hit(cIOccupant* attacker, int32_t sequence, uint32_t value, const char* point,
             uint32_t attackerUser) override {
        std::ostringstream text;
        // The cast holds because the occupants the sink can find come from the world's map, which
        // the fixture fills with this class. Another kind of occupant put into that map would make
        // it undefined behaviour.
        text << mName << ".Hit(" << (attacker ? static_cast<cOccupant*>(attacker)->mName : "null")
             << "," << sequence << "," << value << "," << (point ? point : "null") << ","
             << attackerUser << ")";
        mLog->Add(text.str());
    }
    void SetDamagePoint(const char* name, bool hit, bool destroy) override {
        mLog->Add(mName + ".SetDamagePoint(" + name + "," + std::to_string(hit) + "," +
                  std::to_string(destroy) + ")");
    }
    void HandleNetData(const void*, uint32_t length) override {
        mLog->Add(mName + ".HandleNetData(" + std::to_string(length) + ")");
    }
    void SetAIStack(const void*, uint32_t length) override {
        mLog->Add(mName + ".SetAIStack(" + std::to_string(length) + ")");
    }
    cLog* mLog;
    std::string mName;
    uint32_t mUser;
};

// Answers lookups from a map that the test owns and logs changes without carrying them out. An id
// that was "created" stays unknown and one that was "removed" stays present, so the cases of a
// test do not affect one another.
class cWorld : public cFakeWorld {
  public:
    explicit cWorld(cLog* log) : mLog(log) {}
    bool Contains(uint32_t netId) override { return mOccupants.count(netId) != 0; }
    cIOccupant* FindOccupant(uint32_t netId) override {
        auto found = mOccupants.find(netId);
        return found == mOccupants.end() ? nullptr : found->second;
    }
    // The null answer stands for a creation that yields no occupant, so the sink has to cope with
    // getting nothing back.
    cIOccupant* CreateFromRecord(const char* typeName, uint32_t time, cNetObject*) override {
        mLog->Add("Create(" + std::string(typeName) + "," + std::to_string(time) + ")");
        return nullptr;
    }
    bool UpdateFromRecord(uint32_t time, cNetObject*) override {
        mLog->Add("Update(" + std::to_string(time) + ")");
        return true;
    }
    bool RemoveOccupant(uint32_t netId) override {
        mLog->Add("Remove(" + std::to_string(netId) + ")");
        return true;
    }
    cLog* mLog;
    std::map<uint32_t, cIOccupant*> mOccupants;
};

class cWorldService : public cFakeWorldService {
  public:
    cIWorld* GetWorld() override { return world; }
    cIWorld* world = nullptr;
};

class cFrontEnd : public cFakeFrontEnd {
  public:
    explicit cFrontEnd(cLog* log) : mLog(log) {}
    // The pointer leads into the map's own node, so what the sink writes through it shows up in
    // the test's record. Map nodes stay put when other players are added.
    sPilotRecord* GetPlayer(int32_t playerId) override {
        auto found = players.find(uint32_t(playerId));
        return found == players.end() ? nullptr : &found->second.record;
    }
    // Logs the rank cell as it stands at the moment of the call, which shows that the sink fills
    // it in before it tells the front end.
    void PlayerJoined(const sPilotRecord* record) override {
        mLog->Add("PlayerJoined(" + std::to_string(record->playerId) + ",rank " +
                  std::to_string(record->stats[1][36]) + ")");
    }
    // The blob lies behind the record in the same buffer, so the record passed in must be the head
    // of a whole sPilotRecordBuffer. The copy is capped at kMaxPilotBlobBytes, whatever length the
    // record claims.
    bool PlayerChanged(const sPilotRecord* record) override {
        mLog->Add("PlayerChanged(" + std::to_string(record->playerId) + ")");
        const auto* blob = reinterpret_cast<const uint8_t*>(record) + kPilotBlobOffset;
        changed.assign(blob, blob + std::min<size_t>(record->blobLength, kMaxPilotBlobBytes));
        return true;
    }
    void PlayerLeft(int32_t playerId, bool) override {
        mLog->Add("PlayerLeft(" + std::to_string(playerId) + ")");
    }
    void ReceiveGameMessage(const void*, int32_t size, int32_t from) override {
        mLog->Add("GameMessage(" + std::to_string(size) + "," + std::to_string(from) + ")");
    }
    cLog* mLog;
    std::map<uint32_t, sPilotRecordBuffer> players;
    std::vector<uint8_t> changed;
};

class cUser : public cFakeLocalUser {
  public:
    explicit cUser(cLog* log) : mLog(log) {}
    uint32_t GetPlayerId() override { return kLocal; }
    void ScoreChanged(sPilotRecord*) override { mLog->Add("ScoreChanged"); }
    // The test sets this answer freely, including values that are no rank, to see what the sink
    // stores.
    int32_t GetRankFor(const sPilotRecord*) override { return rank; }
    cLog* mLog;
    int32_t rank = 0;
};

class cGame : public cFakeGame {
  public:
    int32_t GetGameState() override { return state; }
    int32_t state = 18;
};

// Reads what a map message carries: a u16 then a u32, as far as the reader lets it.
class cMap : public cFakeMap {
  public:
    explicit cMap(cLog* log) : mLog(log) {}
    // Both reads come before the one Ok() check, so a message that ends inside either field is
    // logged as "short". The length is that of the payload, without the four bytes of the message
    // type.
    int32_t ReceiveMapMessage(sByteReader* reader) override {
        const uint16_t kind = reader->U16();
        const uint32_t value = reader->U32();
        mLog->Add("MapMessage(" + std::to_string(reader->length) + "," +
                  (reader->Ok() ? std::to_string(kind) + "," + std::to_string(value) : "short") +
                  ")");
        return 0;
    }
    cLog* mLog;
};

// Hands out whatever the test has plugged in. A pointer left null stands for a service that is not
// there, and tests change these pointers between calls to the sink.
class cHost : public cFakeHost {
  public:
    cIMap* GetMap() override { return map; }
    cIWorldService* GetWorldService() override { return service; }
    cIFrontEnd* GetFrontEnd() override { return frontEnd; }
    cILocalUser* GetLocalUser() override { return user; }
    // Without a user the id is -1, which as an unsigned number is 4294967295. The score test sends
    // exactly that id to see that it does not pass for the local player.
    int32_t GetLocalUserId() override { return user ? int32_t(user->GetPlayerId()) : -1; }
    cIGame* GetGame() override { return game; }
    cIOccupant* GetPlayerOccupant() override { return playerOccupant; }
    // Keeps title and body ids instead of ending the program, so several messages can be gathered
    // in one test.
    void QuitWithMessage(int32_t title, int32_t body) override { fatal.push_back({title, body}); }
    cIWorldService* service = nullptr;
    cIFrontEnd* frontEnd = nullptr;
    cILocalUser* user = nullptr;
    cIGame* game = nullptr;
    cIOccupant* playerOccupant = nullptr;
    cIMap* map = nullptr;
    std::vector<std::pair<int32_t, int32_t>> fatal;
};

// Wires one sink to a host of recording fakes. Members are built in the order they are declared:
// the log precedes the fakes that keep its address, and the host precedes the sink.
class NetEventSinkTest : public ::testing::Test {
  protected:
    // The sink already exists when this body runs, and until then the host's pointers are null.
    // The tests therefore rely on the sink asking the host for its services at the time of a call.
    NetEventSinkTest() {
        service.world = &world;
        host.service = &service;
        host.frontEnd = &frontEnd;
        host.user = &user;
        host.game = &game;
        world.mOccupants = {{100, &mine}, {101, &mine2}, {200, &theirs}, {201, &theirs2}};
    }
    // Builds a message as OnRawData takes it: a four-byte type in the machine's byte order, then
    // the payload. Raw(1, {1, 2, 3}) is seven bytes long.
    std::vector<uint8_t> Raw(uint32_t type, std::vector<uint8_t> payload) {
        std::vector<uint8_t> bytes(4 + payload.size());
        std::memcpy(bytes.data(), &type, 4);
        for (size_t i = 0; i < payload.size(); ++i) bytes[4 + i] = payload[i];
        return bytes;
    }

    cLog log;
    cWorld world{&log};
    cWorldService service;
    cFrontEnd frontEnd{&log};
    cUser user{&log};
    cGame game;
    cOccupant mine{&log, "mine", kLocal}, mine2{&log, "mine2", kLocal};
    cOccupant theirs{&log, "theirs", kRemote}, theirs2{&log, "theirs2", kRemote};
    cHost host;
    cNetEventSink sink{&host};
};

TEST_F(NetEventSinkTest, ObjectUpdatesCreateUpdateOrSkipOwnAndAlwaysCount) {
    struct {
        uint32_t netId, owner;
        const char* typeName;
        // Null means that nothing may be logged. Object 100 is such a case: the record is about an
        // object of ours, so the world is left alone although the update is still counted.
        const char* expected;
    } cases[] = {
        {300, kRemote, "Spitfire", "Create(Spitfire,5)"},
        {200, kRemote, "Spitfire", "Update(5)"},
        {100, kLocal, "Spitfire", nullptr},
        // A type name filling all 16 bytes without a terminator is cut at its field.
        {301, kRemote, "ABCDEFGHIJKLMNOPQRST", "Create(ABCDEFGHIJKLMNOP,5)"},
    };
    int count = 0;
    for (const auto& c : cases) {
        log.lines.clear();
        cNetObject object;
        object.Header().netId = c.netId;
        object.Header().ownerId = c.owner;
        // Copies the characters without a terminator. "Spitfire" fills eight bytes and counts on
        // the rest of the field being zero; the 20-letter name is cut to 16 and leaves no zero in
        // the field at all.
        std::memcpy(object.Header().typeName, c.typeName,
                    std::min(std::strlen(c.typeName), kNetObjectTypeNameBytes));
        sink.OnObjectUpdate(5, &object);
        // The expected count rises in every case, the skipped one included.
        EXPECT_EQ(sink.GetUpdatesReceived(), ++count);
        EXPECT_EQ(log.lines,
                  c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{})
            << c.netId;
    }
    // A null object is no update: the counter stays where the loop left it.
    sink.OnObjectUpdate(5, nullptr);
    EXPECT_EQ(sink.GetUpdatesReceived(), count);
}

TEST_F(NetEventSinkTest, RemovalsFromTheNetworkTakeOnlyOthersObjectsAndIdZeroIsNone) {
    // Our own objects are removed by this machine alone: a removal from the network of one of
    // them is another player's, made with an id it took from our block.
    for (uint32_t id : {100u, 200u, 999u, 0u}) sink.OnObjectRemoved(id);
    // Id 999 is in no map and is still passed on to the world, since it is not known to be ours.
    // Id 100 belongs to user 7, the local one, and is held back.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Remove(200)", "Remove(999)"}));
    log.lines.clear();
    cNetObject object;
    object.Header().ownerId = kRemote;
    object.SetTypeName("Spitfire");
    sink.OnObjectUpdate(5, &object);  // a record with id 0 makes nothing
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(NetEventSinkTest, CollisionsHitOnlyLocalOccupantsWithABoundedDamagePoint) {
    const uint8_t point[4] = {'W', 'I', 'N', 'G'};  // no terminator on the wire
    // Both sides are local, so one collision gives two hits, each naming the other occupant, its
    // net id and its user.
    sink.OnCollision(50, 100, kLocal, 101, kLocal, 4, point, 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"mine.Hit(mine2,101,50,WING,7)",
                                                   "mine2.Hit(mine,100,50,WING,7)"}));
    log.lines.clear();
    sink.OnCollision(50, 200, kRemote, 201, kRemote, 4, point, 0);
    // The count claims 99 bytes where the array has four. The name still comes out as WING, so the
    // sink must stop at four characters and not trust the count.
    sink.OnCollision(50, 200, kRemote, 100, kLocal, 99, point, 0);  // count past the bytes
    EXPECT_EQ(log.lines, (std::vector<std::string>{"mine.Hit(theirs,200,50,WING,9)"}));
    // The collision between two remote occupants hit nobody here but is counted like the others.
    EXPECT_EQ(sink.GetCollisionsReceived(), 3);
}

TEST_F(NetEventSinkTest, RawMessagesOfEveryKindAndMalformedOnesAreDropped) {
    // Lays out a damage message: sender at 0, occupant at 4, name length at 8, the name from 10,
    // then the hit and destroy flags. The length is passed separately from the name so that a case
    // can make the two disagree.
    auto damage = [](uint32_t sender, uint32_t occupant, uint16_t n, std::string name,
                     std::vector<uint8_t> flags) {
        std::vector<uint8_t> payload(10 + name.size() + flags.size());
        std::memcpy(payload.data(), &sender, 4);
        std::memcpy(payload.data() + 4, &occupant, 4);
        std::memcpy(payload.data() + 8, &n, 2);
        std::memcpy(payload.data() + 10, name.data(), name.size());
        for (size_t i = 0; i < flags.size(); ++i) payload[10 + name.size() + i] = flags[i];
        return payload;
    };
    // Twelve bytes of payload with the occupant's id in the last four. With the type word in front
    // the message has 16 bytes, and that whole size is what HandleNetData is given.
    std::vector<uint8_t> occData(12, 0);
    uint32_t id200 = 200;
    std::memcpy(occData.data() + 8, &id200, 4);
    // The same with a sender occupant: one of the sending machine's, and one of another's.
    auto fromOccupant = [&](uint32_t senderId) {
        std::vector<uint8_t> payload = occData;
        payload.resize(16);
        std::memcpy(payload.data() + 12, &senderId, 4);
        return payload;
    };
    // Every case arrives from kRemote. ENGINE is cut to ENGI, yet its flags 1 and 0 are taken from
    // behind all six letters, at payload bytes 16 and 17. With one flag missing the payload is 17
    // bytes instead of 18 and is dropped. The sender written in a damage message has to be the
    // machine it came from, and the sender occupant in occupant data has to belong to that
    // machine: 201 does, 101 is ours.
    struct {
        const char* what;
        std::vector<uint8_t> message;
        std::vector<std::string> expected;
    } cases[] = {
        {"3 bytes", {1, 0, 0}, {}},
        {"game message", Raw(1, {1, 2, 3}), {"GameMessage(3,9)"}},
        {"damage point",
         Raw(4, damage(kRemote, 100, 6, "ENGINE", {1, 0})),
         {"mine.SetDamagePoint(ENGI,1,0)"}},
        {"damage point from ourselves", Raw(4, damage(kLocal, 100, 2, "EN", {1, 1})), {}},
        {"damage point naming another machine", Raw(4, damage(3, 100, 2, "EN", {1, 1})), {}},
        {"damage point on an unknown occupant", Raw(4, damage(kRemote, 555, 2, "EN", {1, 1})), {}},
        {"damage point without its flags", Raw(4, damage(kRemote, 100, 6, "ENGINE", {1})), {}},
        {"damage point with a name longer than the message",
         Raw(4, damage(kRemote, 100, 60000, "EN", {1, 1})),
         {}},
        {"damage point cut in its header", Raw(4, {1, 2, 3, 4, 5}), {}},
        {"occupant data", Raw(5, occData), {"theirs.HandleNetData(16)"}},
        {"occupant data from the sender's occupant",
         Raw(5, fromOccupant(201)),
         {"theirs.HandleNetData(20)"}},
        {"occupant data naming another machine's occupant", Raw(5, fromOccupant(101)), {}},
        {"occupant data without its id", Raw(5, {1, 2, 3}), {}},
        {"unknown kind", Raw(77, {1, 2, 3}), {}},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        // The size is the real one of the message, so the lengths claimed inside it are what the
        // sink has to check against it.
        sink.OnRawData(kRemote, uint32_t(c.message.size()), c.message.data());
        EXPECT_EQ(log.lines, c.expected) << c.what;
    }
    // A null buffer with a length of 100 has to be survived; there is nothing to compare
    // afterwards.
    sink.OnRawData(4, 100, nullptr);
}

TEST_F(NetEventSinkTest, MapMessagesReachTheMapThroughAReaderBoundedToTheirPayload) {
    cMap map{&log};
    // Little-endian fields: 3, 0 is the kind 3, and 78 56 34 12 is 0x12345678, which the log shows
    // as 305419896. The cut message keeps the kind but has two of the four bytes of the value.
    auto whole = Raw(2, {3, 0, 0x78, 0x56, 0x34, 0x12});
    auto cut = Raw(2, {3, 0, 0x78, 0x56});
    sink.OnRawData(4, uint32_t(whole.size()), whole.data());  // no map in play: nothing
    host.map = &map;
    sink.OnRawData(4, uint32_t(whole.size()), whole.data());
    // The reader ends where the message does, not where the map expects it to.
    sink.OnRawData(4, uint32_t(cut.size()), cut.data());
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"MapMessage(6,3,305419896)", "MapMessage(4,short)"}));
}

TEST_F(NetEventSinkTest, OccupantDataForIdZeroGoesToThePlayersOccupant) {
    // The twelve zero bytes hold occupant id 0, which is not looked up in the world but stands for
    // the occupant the host names as the player's.
    host.playerOccupant = &mine;
    auto message = Raw(5, std::vector<uint8_t>(12, 0));
    sink.OnRawData(4, uint32_t(message.size()), message.data());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"mine.HandleNetData(16)"}));
}

TEST_F(NetEventSinkTest, ScoreEntriesChangeOnlyTheLocalRecordWithinItsTables) {
    // A reference into the front end's map, so the sink's changes can be read here directly.
    sPilotRecordBuffer& record = frontEnd.players[kLocal];
    record.record.stats[1][3] = 10;
    // Each entry is table, index and change. Entry one takes 10 to 8 and the last takes 0 to 4 at
    // index 63, the highest valid one. The three between are skipped one by one; they do not end
    // the list.
    const sScoreDelta deltas[] = {
        {1, 3, -2},       {3, 0, 5},   // no table 3: would land past the record
        {255, 255, 1000}, {0, 64, 5},  // no index 64
        {2, 63, 4},
    };
    sink.OnAssignScore(0, kLocal, 5, deltas);
    EXPECT_EQ(int32_t(record.record.stats[1][3]), 8);
    EXPECT_EQ(int32_t(record.record.stats[2][63]), 4);
    // This field of the record must stay untouched by the entries that lie outside the tables.
    EXPECT_EQ(uint32_t(record.record.valueD), 0u);
    // One notice for the whole batch, not one for each entry applied.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"ScoreChanged"}));

    log.lines.clear();
    sink.OnAssignScore(0, kRemote, 1, deltas);  // not ours
    host.user = nullptr;                        // no user: no local id
    // With no user the host's local id is -1 and equals the id sent here. The two matching must
    // not count as the local player.
    sink.OnAssignScore(0, uint32_t(-1), 1, deltas);
    EXPECT_EQ(int32_t(record.record.stats[1][3]), 8);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(NetEventSinkTest, JoinedPlayersAreCopiedRankedAndForgottenWhenTheyLeave) {
    sPilotRecordBuffer incoming{};
    incoming.record.playerId = kRemote;
    incoming.record.blobLength = 60000;  // hostile: longer than any record buffer
    user.rank = 4;
    sink.OnPlayerJoined(&incoming.record);
    // Changing the buffer after the call shows that the sink keeps a copy: the player stays
    // findable as 9 with his own id.
    incoming.record.playerId = 55;  // the networker reuses its buffer
    const sPilotRecord* kept = sink.FindPlayer(kRemote);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->playerId, kRemote);
    EXPECT_EQ(int32_t(kept->stats[1][36]), 4);
    // The stored length is cut to what the buffer can hold, so later readers of the kept record
    // can go by it.
    EXPECT_EQ(uint32_t(kept->blobLength), uint32_t(kMaxPilotBlobBytes));
    // The incoming record now carries id 55, so this is a second player. A rank of 12 is stored as
    // 0 rather than used.
    user.rank = 12;  // not a rank
    sink.OnPlayerJoined(&incoming.record);
    EXPECT_EQ(int32_t(sink.FindPlayer(55)->stats[1][36]), 0);
    sink.OnPlayerLeft(kRemote, false);
    EXPECT_EQ(sink.FindPlayer(kRemote), nullptr);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"PlayerJoined(9,rank 4)",
                                                   "PlayerJoined(55,rank 0)", "PlayerLeft(9)"}));
}

TEST_F(NetEventSinkTest, PlayerChangesSkipOurselvesAndUnknownPlayers) {
    frontEnd.players[kRemote].record.playerId = kRemote;
    frontEnd.players[kRemote].record.blobLength = 5000;
    // The id takes four bytes, 9 0 0 0, and the fifth byte is the zero end tag, so the message is
    // valid but changes no field. It is reported all the same.
    const uint8_t packed[5] = {uint8_t(kRemote)};  // the id, then the end tag
    // The player is chosen by the first argument. Ourselves and 1234, whom the front end does not
    // know, are passed over although the packed bytes are the same as in the third call.
    sink.OnPlayerChanged(kLocal, packed, 5);
    sink.OnPlayerChanged(1234, packed, 5);
    sink.OnPlayerChanged(kRemote, packed, 5);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"PlayerChanged(9)"}));
}

TEST_F(NetEventSinkTest, PlayerChangesCarryTheirBlobAndBadOnesAreNotReported) {
    frontEnd.players[kRemote].record.playerId = kRemote;
    sPilotRecordBuffer sent{};
    sent.record.playerId = kRemote;
    sent.record.blobLength = 300;
    uint8_t* blob = reinterpret_cast<uint8_t*>(&sent) + kPilotBlobOffset;
    // A pattern that differs from byte to byte, so a blob that arrives shifted or partly filled
    // does not compare equal.
    for (uint32_t i = 0; i < 300; ++i) blob[i] = uint8_t(i * 7);
    uint8_t packed[1024];
    // Goes in as the room in the buffer; the length used is taken from the return value.
    size_t size = sizeof packed;
    const size_t length = PackPlayer(&sent.record, packed, &size, kPilotChangeBlob);
    // More than 300 bytes proves that the blob itself was packed. Otherwise the cut below would
    // not fall inside it.
    ASSERT_GT(length, 300u);

    sink.OnPlayerChanged(kRemote, packed, uint32_t(length));
    // The size has to be settled before std::equal runs, because it reads as many bytes from the
    // sent blob as were received.
    ASSERT_EQ(frontEnd.changed.size(), 300u);
    EXPECT_TRUE(std::equal(frontEnd.changed.begin(), frontEnd.changed.end(), blob));

    // Cut short, the blob runs past the end: nothing applied, so nothing reported.
    sink.OnPlayerChanged(kRemote, packed, uint32_t(length - 1));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"PlayerChanged(9)"}));
}

// A game that is over keeps its pages; to a player still loading (no game, none prepared yet)
// the end is said, since nothing else would tell him, unless he has left himself.
TEST_F(NetEventSinkTest, DeathMessagesByKindAndReasonWhileFlyingOrLoading) {
    // A text of 0 means that no message is expected. The first and the last case differ in the
    // game state alone: 18 gives text 1005, 17 gives none.
    struct {
        int32_t kind, reason, state, text;
    } cases[] = {
        {1, 0, 18, 1005}, {2, 0, 18, 1007}, {3, 1, 18, 1005}, {4, 2, 18, 1007},
        {6, 9, 18, 1006}, {5, 1, 18, 1004}, {1, 0, 17, 0},
    };
    for (const auto& c : cases) {
        host.fatal.clear();
        game.state = c.state;
        sink.OnDie(c.kind, c.reason);
        if (c.text)
            EXPECT_EQ(host.fatal, (std::vector<std::pair<int32_t, int32_t>>{{1001, c.text}}));
        else
            EXPECT_TRUE(host.fatal.empty());
    }
    // From here on there is no game, and the local player's record decides whether the end is
    // told.
    host.game = nullptr;
    host.fatal.clear();
    sink.OnDie(4, 2);  // not even listed yet
    frontEnd.players[kLocal].record.playerId = kLocal;
    sink.OnDie(4, 2);  // listed, no game prepared
    // Two copies of the same pair, one from each call above: an unlisted player and a listed one
    // with a pilotState of zero are both told.
    EXPECT_EQ(host.fatal, (std::vector<std::pair<int32_t, int32_t>>(2, {1001, 1007})));
    host.fatal.clear();
    // A pilotState other than zero silences the message even though there is no game.
    frontEnd.players[kLocal].record.pilotState = 5;  // between games, after one
    sink.OnDie(4, 2);
    // Back to the state that was told above, so the silence that follows can come from OnLeaveGame
    // alone. That step is last because the sink remembers it.
    frontEnd.players[kLocal].record.pilotState = 0;
    sink.OnLeaveGame();
    sink.OnDie(4, 0);
    EXPECT_TRUE(host.fatal.empty());
}

TEST_F(NetEventSinkTest, NothingHappensWithoutAWorldOrFrontEnd) {
    // Both services are gone at once. The calls below have to return without reaching an occupant
    // or the front end, whose fakes still exist and would log it.
    service.world = nullptr;
    host.frontEnd = nullptr;
    cNetObject object;
    sink.OnObjectUpdate(1, &object);
    sink.OnObjectRemoved(100);
    sink.OnCollision(1, 100, kLocal, 101, kLocal, 0, nullptr, 0);
    sink.OnObjectStack(100, 4, reinterpret_cast<const uint8_t*>("abcd"));
    auto message = Raw(1, {1});
    sink.OnRawData(1, uint32_t(message.size()), message.data());
    sPilotRecordBuffer record{};
    sink.OnPlayerJoined(&record.record);
    EXPECT_TRUE(log.lines.empty());
}

// Stands outside the fixture because it needs no recording fakes; the result is read from the log
// file on disk.
TEST(NetEventSinkLogTest, ServerTextIsLoggedAsTextNotAsAFormat) {
    cTempDir temp;
    // Set before the sink writes, so that the log lands in the temporary folder and not in that of
    // a real run.
    crash_log_set_folder(temp.Path());
    cFakeHost host;
    cNetEventSink sink(&host);
    // Used as a format, %s and %x would read arguments that were never passed and %n would write
    // through one. The text has to arrive in the file with its percent signs intact.
    sink.OnLogText("server says %s%n%x");
    sink.OnLogText(nullptr);
    // Opened while the log is still in use, so the line has to have reached the file by the time
    // OnLogText returns.
    std::ifstream file(crash_log_path());
    std::string text((std::istreambuf_iterator<char>(file)), {});
    // Resets the folder before the temporary one is deleted at the end of the test, so later
    // logging does not aim at a folder that is gone.
    crash_log_set_folder({});
    EXPECT_NE(text.find("server says %s%n%x"), std::string::npos);
}

}  // namespace
