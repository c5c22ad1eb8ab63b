// The spawn choice: the session host's decision, the question and answer on the wire, and a
// client asking the session host through the single-player networker's loop-back.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/sByteReader.h"
#include "Plugins/Network/LinkLocal/SoloNetworker.h"
#include "Include/sMapInfo.h"
#include "Plugins/TheatreStock/Map.h"
#include "Plugins/TheatreStock/MapCatalogue.h"
#include "Plugins/TheatreStock/MapMessages.h"
#include "tests/Plugins/TheatreStock/MapFakes.h"
#include "tests/Plugins/TheatreStock/RecordingMapHost.h"
#include "tests/support/TempDir.h"

namespace {

// Runs ChooseSpawn on a map that a catalogue builds from a header written to a temporary folder,
// with fakes standing in for the world, the plug-in loader and the networker. The fixture wires
// these together, and Make has to run before Ask, which uses the map it stored. An answer is a
// plain factory and type, "OOGA+", an id and a factory for taking over an existing occupant, or
// "OOGA+NADA" for nothing. Later tests feed request bytes straight to ReceiveMapMessageFrom and
// read the noted calls, then join two networkers so that a client's question and the host's answer
// pass within one call.
constexpr GUID kGroundIid = {0xA2, 0, 0, {}};

// A networker that notes what the map sends, in order.
class cNotingNetworker : public cMapTestNetworker {
  public:
    // Notes only the first id, and "-" for an empty list, so ids is not read when count is 0.
    // Sharing one list with SendRawData is what lets a test compare the order of transfers and
    // sends.
    void TransferOwnershipTo(uint32_t to, uint32_t count, const uint32_t* ids, uint32_t,
                             const uint32_t*) override {
        notes.push_back("transfer " + std::to_string(to) + " " +
                        (count ? std::to_string(ids[0]) : "-"));
    }
    int32_t SendRawData(uint32_t to, uint32_t length, const uint8_t* data, uint32_t value,
                        bool reply) override {
        notes.push_back("send " + std::to_string(to) + " " + std::to_string(value) +
                        (reply ? " reply" : ""));
        // Each send overwrites the last, so only the latest payload can be parsed afterwards.
        sent.assign(data, data + length);
        return 0;
    }
    std::vector<std::string> notes;
    std::vector<uint8_t> sent;
};

struct sAnswer {
    std::string factory, occupant;
};

}  // namespace

// Owns one reference to the map through the raw mMap. Make overwrites that pointer without
// releasing it, so a test calls it once.
class SpawnChoiceTest : public TempDirTest {
  protected:
    void SetUp() override {
        mHost.worldService = &mService;
        mHost.loader = &mLoader;
        mHost.networker = &mNet;
        // The same id as Occupant's default user, so occupants count as run by this machine unless
        // a test says otherwise.
        mHost.localUser = 1;
        mLoader.plugins = {&mAircraft, &mGround};
        mAircraft.AddType("P51D", {"ALLIED", "AIRCRAFT"});
        mAircraft.AddType("F4U1D", {"ALLIED", "AIRCRAFT"});
        mAircraft.AddType("ZERO", {"AXIS", "AIRCRAFT"});
        mAircraft.AddType("AVENGER", {"ALLIED", "AIRCRAFT"});
        mGround.AddType("FLAK", {"AXIS", "GUNNER"});
    }
    void TearDown() override {
        // The map goes before the catalogue that created it.
        if (mMap) mMap->Release();
        mCatalogue.reset();
    }
    cMap* Make(const std::string& header) {
        mTemp.Write("FF01.MAP", header);
        mCatalogue = std::make_unique<cMapList>(&mHost, mTemp.Path().string().c_str());
        cIMap* map = nullptr;
        EXPECT_TRUE(mCatalogue->Create(&map, "FF01"));
        // Holds because the catalogue here is a cMapList, whose maps are cMap objects; the tests
        // need members beyond cIMap.
        mMap = static_cast<cMap*>(map);
        return mMap;
    }
    // An occupant in the world run by `user`.
    cMapTestOccupant* Occupant(uint32_t id, cMapTestFactory* factory, const char* type,
                               uint32_t user = 1) {
        cMapTestOccupant* o = mWorld.Add(id);
        o->factory = factory;
        o->data = factory->GetOccupantData(type);
        o->userId = user;
        return o;
    }
    // ChooseSpawn reads the wish from the two buffers and writes its answer over it. The arrays
    // are larger than the default capacity of 64, so it is the capacity passed in, not the array
    // size, that limits the answer.
    sAnswer Ask(const char* side, const char* factory, const char* type, uint16_t capacity = 64) {
        char f[128] = {}, o[128] = {};
        std::strcpy(f, factory);
        std::strcpy(o, type);
        uint16_t fc = capacity, oc = capacity;
        mMap->ChooseSpawn(side, f, &fc, o, &oc);
        return {f, o};
    }

    cRecordingMapHost mHost;
    // Declared before mService, which is built with its address.
    cMapTestWorld mWorld;
    cMapTestWorldService mService{&mWorld};
    cMapTestLoader mLoader;
    cNotingNetworker mNet;
    cMapTestFactory mAircraft{"AIRCRAFT", kAircraftIid};
    cMapTestFactory mGround{"GROUND", kGroundIid};
    std::unique_ptr<cMapList> mCatalogue;
    cMap* mMap = nullptr;
};

TEST_F(SpawnChoiceTest, SelectableTypesAreCountedDown) {
    Make("OCCUPANT SELECT: P51D 2\nOCCUPANT SELECT: F4U1D 1\n");
    // Three spawns are on offer in all: two P51D, then the F4U1D although P51D was asked for, and
    // the fourth question finds nothing left.
    const sAnswer expected[] = {{"AIRCRAFT", "P51D"},
                                {"AIRCRAFT", "P51D"},
                                {"AIRCRAFT", "F4U1D"},  // another type of the side
                                {"OOGA+NADA", "OOGA+NADA"}};
    for (const sAnswer& e : expected) {
        // Asked in lower case against an upper-case header line, so the type has to match without
        // regard to case.
        const sAnswer a = Ask("ALLIED", "AIRCRAFT", "p51d");
        EXPECT_EQ(a.factory, e.factory);
        EXPECT_EQ(a.occupant, e.occupant);
    }
    // Index 0 is the first OCCUPANT SELECT line, P51D, counted from 2 down to 0.
    EXPECT_EQ(mMap->GetMapInfo()->occupantSelectRemaining[0], 0);
    // Set-up gives the counts back.
    mMap->SetUpWorld();
    EXPECT_EQ(Ask("ALLIED", "AIRCRAFT", "P51D").occupant, "P51D");
}

TEST_F(SpawnChoiceTest, UnknownFactoryFallsBackToAircraftOrNothing) {
    Make("OCCUPANT SELECT: ZERO 1\n");
    // No plug-in is called BOATS, so the aircraft factory steps in; once only the ground plug-in
    // is loaded, that fallback is gone too.
    EXPECT_EQ(Ask("AXIS", "BOATS", "ZERO").factory, "AIRCRAFT");
    mLoader.plugins = {&mGround};
    const sAnswer a = Ask("AXIS", "BOATS", "ZERO");
    EXPECT_EQ(a.factory, "OOGA+NADA");
    EXPECT_EQ(a.occupant, "OOGA+NADA");
    // Every list borrowed from the loader has been given back, also on the path that finds no
    // factory.
    EXPECT_EQ(mLoader.listsOut, 0);
}

TEST_F(SpawnChoiceTest, TakeOverRules) {
    // With no OCCUPANT SELECT line nothing new can be spawned, so the only possible answers are a
    // takeover or nothing.
    Make("");
    Occupant(2041, &mAircraft, "ZERO");
    Occupant(2042, &mAircraft, "ZERO", 7);  // run by another machine
    Occupant(2043, &mGround, "FLAK");
    mHost.playerOccupant = Occupant(2040, &mAircraft, "ZERO");  // the host's own player
    // The id is padded to six digits: 2041 becomes 002041. Of the three ZEROs only this one
    // qualifies, as 2042 belongs to user 7 and 2040 is the host's player.
    EXPECT_EQ(Ask("AXIS", "AIRCRAFT", "ZERO").factory, "OOGA+002041AIRCRAFT");
    EXPECT_EQ(Ask("AXIS", "AIRCRAFT", "OTHER").factory, "OOGA+002041AIRCRAFT");  // by factory
    const sAnswer gunner = Ask("AXIS", "GROUND", "OTHER");
    EXPECT_EQ(gunner.factory, "OOGA+002043GROUND");
    // The answer names the type really taken over, not the "OTHER" that was asked for.
    EXPECT_EQ(gunner.occupant, "FLAK");
    EXPECT_EQ(Ask("ALLIED", "AIRCRAFT", "P51D").factory, "OOGA+NADA");  // nobody of the side
    // With no aircraft left to take, a gunner is.
    mWorld.occupants.erase(2041);
    // 2040 and 2042 are still in the world, so this also shows that they stay barred when no other
    // aircraft is left.
    EXPECT_EQ(Ask("AXIS", "AIRCRAFT", "ZERO").factory, "OOGA+002043GROUND");
    EXPECT_EQ(mWorld.listsOut, 0);
}

TEST_F(SpawnChoiceTest, AircraftOnlyMapsTakeNoGunner) {
    Make("TYPE: RESPAWNAIRCRAFTONLY\n");
    Occupant(2043, &mGround, "FLAK");
    // The same kind of question would get the gunner on a map without this TYPE line.
    EXPECT_EQ(Ask("AXIS", "AIRCRAFT", "ZERO").factory, "OOGA+NADA");
    Occupant(2041, &mAircraft, "ZERO");
    EXPECT_EQ(Ask("AXIS", "AIRCRAFT", "ZERO").factory, "OOGA+002041AIRCRAFT");
}

TEST_F(SpawnChoiceTest, AvengerIsTakenOnlyWhenAskedForByName) {
    Make("");
    Occupant(3000, &mAircraft, "AVENGER");
    // P51D would normally settle for any aircraft of the side, but that looser match passes over
    // the AVENGER.
    EXPECT_EQ(Ask("ALLIED", "AIRCRAFT", "P51D").factory, "OOGA+NADA");
    EXPECT_EQ(Ask("ALLIED", "AIRCRAFT", "AVENGER").factory, "OOGA+003000AIRCRAFT");
}

TEST_F(SpawnChoiceTest, AnswersKeepToTheCapacityGiven) {
    Make("");
    Occupant(1234567, &mAircraft, "ZERO");
    // Six digits is a minimum width, so a seven-digit id is written whole.
    EXPECT_EQ(Ask("AXIS", "AIRCRAFT", "ZERO").factory, "OOGA+1234567AIRCRAFT");
    EXPECT_EQ(Ask("AXIS", "AIRCRAFT", "ZERO", 8).factory, "OOGA+12");
}

// ---- The wire --------------------------------------------------------------------------------

TEST(MapMessages, RequestBytesAndTakeOverIds) {
    sSpawnRequest r;
    r.code = 7;
    r.askerId = 0x01020304;
    r.requestId = 10000;
    r.side = "AXIS";
    r.factoryType = "AIR";
    // Four little-endian 32-bit words come first: the leading word, code, asker and request id
    // (10000 is 0x2710). Each text follows as a 16-bit length and its characters without a
    // terminator, so the empty occupant type is just two zero bytes.
    const std::vector<uint8_t> expected = {2,   0,   0,    0,    7,   0,   0,   0, 4,   3,
                                           2,   1,   0x10, 0x27, 0,   0,   4,   0, 'A', 'X',
                                           'I', 'S', 3,    0,    'A', 'I', 'R', 0, 0};
    EXPECT_EQ(MapBuildSpawnRequest(r), expected);
    r.occupantType = std::string(1000, 'T');
    EXPECT_TRUE(MapBuildSpawnRequest(r).empty());  // would not fit the request buffer

    // The prefix matches in either case and the digits end at the first other character. At least
    // one digit is needed, and the value must fit 32 bits: 4294967295 is the largest id accepted.
    const struct {
        const char* text;
        bool ok;
        uint32_t id;
    } kIds[] = {
        {"OOGA+002041AIRCRAFT", true, 2041},
        {"ooga+12345678X", true, 12345678},
        {"OOGA+NADA", false, 0},
        {"OOGA+nada", false, 0},
        {"OOGA+", false, 0},
        {"OOGA+X12", false, 0},
        {"OOGA+99999999999", false, 0},
        {"AIRCRAFT", false, 0},
        {"OOGA+4294967295", true, 4294967295u},
    };
    for (const auto& c : kIds) {
        SCOPED_TRACE(c.text);
        uint32_t id = 0;
        EXPECT_EQ(SpawnAnswerTakeOverId(c.text, &id), c.ok);
        if (c.ok) {
            EXPECT_EQ(id, c.id);
        }
    }
}

// The session host answers a question, handing a taken-over occupant over before the answer.
TEST_F(SpawnChoiceTest, HostAnswersAQuestionAndTransfersFirst) {
    Make("");
    Occupant(2041, &mAircraft, "ZERO");
    sSpawnRequest r{7, 9, 555, "AXIS", "AIRCRAFT", "ZERO"};
    const std::vector<uint8_t> bytes = MapBuildSpawnRequest(r);
    // Skips the leading word, which the receiver has already read when it passes the payload on.
    sByteReader reader(bytes.data() + 4, bytes.size() - 4);
    EXPECT_EQ(mMap->ReceiveMapMessageFrom(9, &reader), 0);
    // The request id 555 goes back as the send's value, tying the reply to its question.
    EXPECT_EQ(mNet.notes, (std::vector<std::string>{"transfer 9 2041", "send 9 555 reply"}));
    char f[64], o[64];
    ASSERT_TRUE(MapParseSpawnAnswer(mNet.sent.data(), mNet.sent.size(), f, 64, o, 64));
    EXPECT_STREQ(f, "OOGA+002041AIRCRAFT");
    EXPECT_STREQ(o, "ZERO");
}

// Hostile questions: every one is dropped whole, with no transfer and no answer.
TEST_F(SpawnChoiceTest, HostileQuestionsAreDropped) {
    Make("");
    Occupant(2041, &mAircraft, "ZERO");
    const std::vector<uint8_t> good =
        MapBuildSpawnRequest(sSpawnRequest{7, 9, 555, "AXIS", "AIRCRAFT", "ZERO"});
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    // Starts at 4 because the reader below begins after the leading word; a shorter cut would make
    // size() - 4 wrap round. A cut to 4 gives an empty payload.
    for (size_t n = 4; n < good.size(); ++n)
        cases.push_back({"cut to " + std::to_string(n), {good.begin(), good.begin() + long(n)}});
    std::vector<uint8_t> longText = good;
    // Offset 16 follows the four 32-bit words, so these two bytes make the side's length 65535.
    longText[16] = 0xFF;  // the side's length runs past the end
    longText[17] = 0xFF;
    cases.push_back({"text past the end", longText});
    std::vector<uint8_t> otherCode = good;
    otherCode[4] = 8;
    cases.push_back({"other code", otherCode});
    for (const auto& [why, bytes] : cases) {
        SCOPED_TRACE(why);
        sByteReader reader(bytes.data() + 4, bytes.size() - 4);
        mMap->ReceiveMapMessageFrom(9, &reader);
    }
    // A well-formed question that claims to ask for another player than its sender.
    sByteReader forged(good.data() + 4, good.size() - 4);
    // The bytes name asker 9 while the sender is 4.
    mMap->ReceiveMapMessageFrom(4, &forged);
    mMap->ReceiveMapMessageFrom(9, nullptr);
    // The notes are not cleared between cases, so this one check covers all the questions above.
    EXPECT_TRUE(mNet.notes.empty());
    // Texts longer than kept are cut, and the fields after them still line up.
    const std::vector<uint8_t> longSide =
        MapBuildSpawnRequest(sSpawnRequest{7, 9, 556, "AXISAXISAXISAXIS", "AIRCRAFT", "ZERO"});
    sByteReader reader(longSide.data() + 4, longSide.size() - 4);
    mMap->ReceiveMapMessageFrom(9, &reader);
    // A lone send shows that request id and texts were read in step. There is no transfer because
    // the cut side is still not "AXIS", so the ZERO does not match.
    EXPECT_EQ(mNet.notes, (std::vector<std::string>{"send 9 556 reply"}));
}

TEST(MapMessages, AnswerReaderStaysWithinTheReply) {
    const std::vector<uint8_t> answer = MapBuildSpawnAnswer("OOGA+002041AIRCRAFT", "ZERO");
    char f[8], o[64];
    ASSERT_TRUE(MapParseSpawnAnswer(answer.data(), answer.size(), f, sizeof f, o, sizeof o));
    EXPECT_STREQ(f, "OOGA+00");  // a capacity of 8 keeps 7 characters
    EXPECT_STREQ(o, "ZERO");
    for (size_t n = 0; n < answer.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(MapParseSpawnAnswer(answer.data(), n, f, sizeof f, o, sizeof o));
        // The buffer held text from the call before, so a failed parse must empty it rather than
        // leave an old answer standing.
        EXPECT_STREQ(f, "");
    }
}

// ---- A client asking the session host over the networkers -----------------------------------

namespace {

// Routes map messages to the session host's map as the host's event sink does.
class cMapRoutingSink : public cFakeNetEventSink {
  public:
    void OnRawData(uint32_t from, uint32_t length, const uint8_t* data) override {
        sByteReader message(data, length);
        // Reading the word also moves the reader on, so Here() and Left() below describe the
        // payload alone. A sink without a map, like the client's, drops the message.
        if (message.U32() != kRawMapKind || !message.Ok() || !map) return;
        sByteReader payload(message.Here(), message.Left());
        map->ReceiveMapMessageFrom(from, &payload);
    }
    cIMap* map = nullptr;
};

// Two machines joined back to back: what one sends the other dispatches at once, with the
// sender's id written into raw data as the match server writes it.
class cLinkedNetworker : public cSoloNetworker {
  public:
    explicit cLinkedNetworker(uint32_t ownId) : mOwnId(ownId) {}
    // The addressee is ignored, since there is only one peer. The bytes are copied because the
    // sender's id is written into them.
    int32_t Send(uint32_t, uint32_t length, const uint8_t* message, bool) override {
        std::vector<uint8_t> copy(message, message + length);
        const uint8_t type = copy.size() > 1 ? copy[1] & kNetMessageTypeMask : 0;
        // The id fills bytes 12 to 15, hence the minimum of 16.
        if ((type == kRawData || type == kRawDataReply) && copy.size() >= 16)
            std::memcpy(copy.data() + 12, &mOwnId, sizeof mOwnId);
        // Runs the peer's handling inside this call, so a reply has arrived before the asker's
        // Send returns.
        if (peer) peer->DispatchMessage(copy.data(), uint32_t(copy.size()));
        return 0;
    }
    bool RequestRawData(uint32_t to, const uint8_t* data, uint32_t length, uint32_t value,
                        uint8_t* reply, uint32_t* replyLength) override {
        // Goes past cSoloNetworker's version, which answers no request, to the one that really
        // sends and takes the reply.
        return cNetworker::RequestRawData(to, data, length, value, reply, replyLength);
    }
    // Not owned; while it is null, sent messages vanish though Send still returns 0.
    cLinkedNetworker* peer = nullptr;

  private:
    uint32_t mOwnId;
};

}  // namespace

TEST_F(SpawnChoiceTest, ClientAsksTheSessionHost) {
    cMap* hostMap = Make("OCCUPANT SELECT: P51D 1\n");
    Occupant(2041, &mAircraft, "ZERO");
    cLinkedNetworker hostNet(kSoloHostId), clientNet(2);
    hostNet.peer = &clientNet;
    clientNet.peer = &hostNet;
    hostNet.SetGameOptionsPath((mTemp.Path() / "gameopts.net").string());
    clientNet.SetGameOptionsPath((mTemp.Path() / "gameopts.net").string());
    cMapRoutingSink hostSink, clientSink;
    hostSink.map = hostMap;
    ASSERT_EQ(hostNet.Init(&hostSink, 0, nullptr), 0);
    ASSERT_EQ(clientNet.Init(&clientSink, 0, nullptr), 0);
    // The host's map must answer through the linked networker, not the noting one from SetUp.
    mHost.networker = &hostNet;

    cRecordingMapHost clientHost;
    // Makes the client's ChooseSpawn ask over the network instead of deciding itself.
    clientHost.sessionHost = false;
    clientHost.networker = &clientNet;
    // The same id that clientNet writes as sender; the host drops a question whose asker and
    // sender differ.
    clientHost.localUser = 2;
    cIMap* client = nullptr;
    cMapList clientCatalogue(&clientHost, mTemp.Path().string().c_str());
    ASSERT_TRUE(clientCatalogue.Create(&client, "FF01"));

    char f[64] = "AIRCRAFT", o[64] = "P51D";
    uint16_t fc = 64, oc = 64;
    client->ChooseSpawn("ALLIED", f, &fc, o, &oc);
    EXPECT_STREQ(f, "AIRCRAFT");
    EXPECT_STREQ(o, "P51D");
    EXPECT_EQ(mMap->GetMapInfo()->occupantSelectRemaining[0], 0);  // counted on the host

    // "AIRCRA" names no factory, so the host falls back to aircraft and offers ZERO 2041; the
    // client then cuts "OOGA+002041AIRCRAFT" to its own buffer.
    char small[8] = "AIRCRA";
    std::strcpy(o, "ZERO");
    uint16_t smallCapacity = sizeof small;
    client->ChooseSpawn("AXIS", small, &smallCapacity, o, &oc);
    EXPECT_STREQ(small, "OOGA+00");  // a capacity of 8 keeps 7 characters
    EXPECT_STREQ(o, "ZERO");

    // The single-player networker answers no request: the asker gets nothing.
    cSoloNetworker solo;
    solo.SetGameOptionsPath((mTemp.Path() / "gameopts.net").string());
    ASSERT_EQ(solo.Init(&clientSink, 0, nullptr), 0);
    clientHost.networker = &solo;
    client->ChooseSpawn("ALLIED", f, &fc, o, &oc);
    EXPECT_STREQ(f, "OOGA+NADA");
    EXPECT_STREQ(o, "OOGA+NADA");
    // Nor does a machine without a networker.
    clientHost.networker = nullptr;
    // The call before left "OOGA+NADA" here, so without this reset the check below would pass even
    // if nothing were written.
    std::strcpy(f, "AIRCRAFT");
    client->ChooseSpawn("ALLIED", f, &fc, o, &oc);
    EXPECT_STREQ(f, "OOGA+NADA");
    client->Release();
    solo.Shutdown();
    hostNet.Shutdown();
    clientNet.Shutdown();
}
