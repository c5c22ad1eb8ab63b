// Our effects service: unique handles that stay valid until stopped, references on followed
// occupants, the effects file, the particles each effect gives off and what reaches the host's
// canvas, and the tint levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Include/OccupantStates.h"
#include "Platform/OutsidePlugins/EffectsService/EffectsService.h"
#include "Tools/DataKit/EffectTables.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

namespace {

class cCarrier : public cFakeOccupant {
  public:
    sVector* GetPosition() override { return &position; }
    sMatrix* GetTransform() override { return &transform; }
    sVector position = {1000, 2000, 3000};
    sMatrix transform = {{0, 0, 4096, 0, 4096, 0, -4096, 0, 0}, {0, 0, 0}};  // a quarter turn
};

class cCanvas : public cIEffectsCanvas {
  public:
    void DrawSprites(const sEffectSprite* s, int32_t count) override {
        sprites.assign(s, s + count);
    }
    void SetTint(sColour colour) override { tints.push_back(colour); }
    std::vector<sEffectSprite> sprites;
    std::vector<sColour> tints;
};

class cStepHost : public cFakeHost {
  public:
    float GetFrameSeconds() override { return step; }
    int32_t QueryInterface(const GUID& id, void** out) override {
        if (id == IID_EffectsCanvas) {
            if (out) *out = static_cast<cIEffectsCanvas*>(&canvas);
            return 1;
        }
        return cFakeHost::QueryInterface(id, out);
    }
    int32_t AddLight(const sVector*, sColour, int32_t, const sVector*) override { return ++lights; }
    void RemoveLight(int32_t) override { --lights; }
    float step = 0.05f;
    int32_t lights = 0;
    cCanvas canvas;
};

// A burst of 10 that lives half a second, emitted for 0.2 s; and a stream until stopped.
const char* const kSmallTable =
    "; two emitters\n"
    "EFFECT: POP\nCOUNT: 10\nLIFE: 0.5\nDURATION: 0.2\nSPEED: 10\nSIZE: 1 3\n"
    "COLOUR: 0 255 0 0 255\nCOLOUR: 1 0 0 255 0\nLIGHT: 255 200 100 12\nEND\n"
    "EFFECT: TRAIL\nSPRITE: SQUARE\nCOUNT: 0\nRATE: 20\nLIFE: 2\nCOLOUR: 0 9 9 9 100\nEND\n";

}  // namespace

TEST(EffectsServiceTest, HandlesAreUniqueAndStayValidUntilStopped) {
    cStepHost host;
    cEffectsService effects(&host);
    const sVector at = {10, 20, 30};
    const tEffectHandle smoke = effects.StartEffect("SMOKE", &at, nullptr);
    const tEffectHandle fire = effects.StartEffect("FIRE", nullptr, nullptr);
    const tEffectHandle marker = effects.StartMarker(13, &at, nullptr, nullptr);
    EXPECT_NE(smoke, 0u);
    EXPECT_NE(smoke, fire);
    EXPECT_NE(fire, marker);
    EXPECT_EQ(effects.Live().size(), 3u);
    effects.StopEffect(fire);
    effects.StopEffect(fire);    // twice: nothing more
    effects.StopMarker(999999);  // never handed out
    effects.StopMarker(marker);
    ASSERT_EQ(effects.Live().size(), 1u);
    EXPECT_EQ(effects.Live().at(smoke).name, "SMOKE");
    effects.Step();
    effects.Step();
    EXPECT_EQ(effects.Live().at(smoke).ageMs, 100u);
    const tEffectHandle later = effects.StartEffect("SMOKE", &at, nullptr);
    EXPECT_GT(later, marker);  // a stopped handle is never given again
    effects.StopAll();
    EXPECT_TRUE(effects.Live().empty());
}

TEST(EffectsServiceTest, EffectsOnAnOccupantFollowItAndHoldIt) {
    cStepHost host;
    cCarrier carrier;
    const uint32_t before = carrier.mRefCount;
    {
        cEffectsService effects(&host);
        const sVector offset = {100, 0, 0};
        const tEffectHandle trail = effects.StartEffect("TRAIL", &offset, &carrier);
        effects.StartMarker(13, nullptr, &carrier, &offset);
        EXPECT_EQ(carrier.mRefCount, before + 2);
        // The offset turns with the occupant: its x becomes z under this quarter turn.
        EXPECT_EQ(effects.WorldPosition(effects.Live().at(trail)), (sVector{1000, 2000, 3100}));
        effects.StopEffect(trail);
        EXPECT_EQ(carrier.mRefCount, before + 1);
    }  // the service's end lets the rest go
    EXPECT_EQ(carrier.mRefCount, before);
}

TEST(EffectsServiceTest, TintLevelsStayWithinTheirRangeForOneFrame) {
    cStepHost host;
    cEffectsService effects(&host);
    const struct {
        int32_t set, kept;
    } kCases[] = {{0, 0}, {7, 7}, {15, 15}, {16, 15}, {-3, 0}, {2147483647, 15}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.set);
        effects.SetFadeLevel(c.set);
        effects.SetDarkLevel(c.set);
        EXPECT_EQ(effects.GetFadeLevel(), c.kept);
        EXPECT_EQ(effects.GetDarkLevel(), c.kept);
    }
    effects.Draw();
    EXPECT_EQ(effects.GetFadeLevel(), 0);

    cEffectsServiceFactory factory(&host);
    void* answer = nullptr;
    EXPECT_EQ(factory.QueryInterface(IID_EffectsServiceFactory, &answer), 1);
    cIEffectsService* made = nullptr;
    ASSERT_TRUE(factory.Create(&made));
    EXPECT_EQ(made->QueryInterface(IID_EffectsService, &answer), 1);
    made->Release();
}

// The fade darkens to black, the dark level to a deep red; both together lay the red over the
// black. Each frame's levels reach the canvas once and are then forgotten.
TEST(EffectsServiceTest, TheLevelsBecomeOneTintOnTheCanvas) {
    const struct {
        int32_t fade, dark;
        sColour tint;
    } kCases[] = {{0, 0, {0, 0, 0, 0}},      {15, 0, {0, 0, 0, 255}}, {5, 0, {0, 0, 0, 85}},
                  {0, 15, {0, 0, 160, 255}}, {0, 3, {0, 0, 160, 51}}, {15, 15, {0, 0, 160, 255}},
                  {15, 3, {0, 0, 32, 255}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.fade << " " << c.dark);
        const sColour t = cEffectsService::TintFor(c.fade, c.dark);
        EXPECT_EQ(ColourToArgb(t), ColourToArgb(c.tint));
    }
    cStepHost host;
    cEffectsService effects(&host);
    effects.SetFadeLevel(15);
    effects.Draw();
    effects.Draw();
    ASSERT_EQ(host.canvas.tints.size(), 2u);
    EXPECT_EQ(host.canvas.tints[0].alpha, 255);
    EXPECT_EQ(host.canvas.tints[1].alpha, 0);
}

TEST(EffectsServiceTest, EveryEffectOurDataStartsHasAnEmitter) {
    cEffectTable table;
    ASSERT_TRUE(table.Read(EffectFileText(DefaultEffects()))) << table.Error();
    const char* const kNames[] = {"AIRCRAFT_EXPLOSION",
                                  "AIRCRAFT_SMOKE",
                                  "AIRCRAFT_FIRE",
                                  "AIRCRAFT_HITWATER",
                                  "AIRCRAFT_CRASHGROUND",
                                  "AIRCRAFT_CRASHAIR",
                                  "AIRCRAFT_DEAD",
                                  "GROUND_FIRE",
                                  "BUILDING_SMOLDER",
                                  "NAVAL_EXPLOSION",
                                  "PROJECTILE_HITGROUND",
                                  "MUZZLEFLASH",
                                  "FLAKFLASH",
                                  "ROCKETTRAIL",
                                  "WAKE",
                                  "BOWWAVE",
                                  "UNDERWAY1",
                                  "UNDERWAY5",
                                  "PERSON_LANDED",
                                  "PERSON_SPLASH"};
    for (const char* name : kNames) EXPECT_NE(table.Find(name), nullptr) << name;
    EXPECT_EQ(table.Find("NO SUCH EFFECT"), nullptr);
}

TEST(EffectsServiceTest, AMalformedEffectsFileIsRefusedWhole) {
    const std::string good = "EFFECT: A\nCOLOUR: 0 1 2 3 4\nEND\n";
    const struct {
        const char* text;
        int line;  // within the case, after the three good lines
        const char* why;
    } kCases[] = {
        {"COUNT: 3\n", 1, "line outside an effect"},
        {"EFFECT: B\nCOLOUR: 0 1 2 3 4\n", 2, "effect without END"},
        {"EFFECT: B\nEFFECT: C\n", 2, "EFFECT before END"},
        {"EFFECT: A\nCOLOUR: 0 1 1 1 1\nEND\n", 1, "effect named twice"},
        {"EFFECT: B\nCOUNT: -1\n", 2, "bad COUNT"},
        {"EFFECT: B\nCOUNT: 2.5\n", 2, "bad COUNT"},
        {"EFFECT: B\nCOUNT: 99999\n", 2, "bad COUNT"},
        {"EFFECT: B\nLIFE: 0\n", 2, "bad LIFE"},
        {"EFFECT: B\nLIFE: nan\n", 2, "bad LIFE"},
        {"EFFECT: B\nSPEED: 1e40\n", 2, "bad SPEED"},
        {"EFFECT: B\nSIZE: 1\n", 2, "bad SIZE"},
        {"EFFECT: B\nSIZE: 1 2 3\n", 2, "bad SIZE"},
        {"EFFECT: B\nCOLOUR: 0 256 0 0 0\n", 2, "bad COLOUR"},
        {"EFFECT: B\nCOLOUR: 0.5 1 1 1 1\nCOLOUR: 0.5 1 1 1 1\n", 3, "colours out of order"},
        {"EFFECT: B\nSPRITE: STAR\n", 2, "unknown sprite"},
        {"EFFECT: B\nGLOW: 1\n", 2, "unknown key"},
        {"EFFECT: B\nEND\n", 2, "effect without a colour"},
        {"EFFECT: B\nCOUNT: 0\nCOLOUR: 0 1 1 1 1\nEND\n", 4, "effect gives off nothing"},
        {"EFFECT: B\nLIGHT: 1 1 1 40\n", 2, "bad LIGHT"},
        {"EFFECT: TWO WORDS\n", 1, "bad effect name"},
        {"EFFECT: B\nEND: X\n", 2, "END takes nothing"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        cEffectTable table;
        EXPECT_FALSE(table.Read(good + c.text));
        EXPECT_EQ(table.Size(), 0u);
        EXPECT_EQ(table.Error(), "line " + std::to_string(c.line + 3) + ": " + c.why);
    }
    cEffectTable table;
    EXPECT_FALSE(table.Read("EFFECT: B\n; " + std::string(300, 'x') + "\n"));
    EXPECT_EQ(table.Error(), "line 2: line too long");
    EXPECT_TRUE(table.Read(good + "\r\n  ; a comment\n"));  // blank and comment lines pass
}

// An interrupted copy leaves the second half zeros: the table is refused, not read as shorter.
TEST(EffectsServiceTest, AnEffectsFileHalfZerosIsNamedAndNotUsed) {
    cTempDir temp;
    std::string text = kSmallTable;
    const size_t half = text.size() / 2;
    const size_t line = size_t(std::count(text.begin(), text.begin() + half, '\n')) + 1;
    std::fill(text.begin() + half, text.end(), '\0');
    temp.Write(kEffectsFileName, text);
    cStepHost host;
    const std::string folder = temp.Path().string();
    cEffectsService effects(&host, folder);
    ASSERT_EQ(host.mDataFileReports.size(), 1u);
    const std::string& said = host.mDataFileReports[0];
    EXPECT_NE(said.find(kEffectsFileName), std::string::npos) << said;
    EXPECT_NE(said.find("zeros from line " + std::to_string(line) + ":"), std::string::npos)
        << said;
}

// A burst gives off its particles once, where it was started, and ends by itself; its
// particles live on and die at their life's end. Its light goes with it.
TEST(EffectsServiceTest, ABurstGivesOffItsParticlesAndEndsByItself) {
    cStepHost host;
    cEffectsService effects(&host);
    ASSERT_TRUE(effects.LoadTable(kSmallTable));
    const sVector at = {5000, 6000, 7000};
    const tEffectHandle pop = effects.StartEffect("POP", &at, nullptr);
    effects.Step();
    ASSERT_EQ(effects.Particles().size(), 10u);
    EXPECT_EQ(host.lights, 1);
    // Given off where it was started, then one step at up to 10 m/s.
    for (const auto& p : effects.Particles()) {
        const double moved = std::hypot(p.x - 5000.0, p.y - 6000.0, p.z - 7000.0);
        EXPECT_LE(moved, 10.0 * 1024.0 * 0.05 + 1.0);
    }
    effects.Draw();
    ASSERT_EQ(host.canvas.sprites.size(), 10u);
    EXPECT_EQ(host.canvas.sprites[0].shape, kSpriteRound);
    for (int i = 0; i < 4; ++i) effects.Step();  // 0.2 s
    EXPECT_EQ(effects.Live().count(pop), 0u);
    EXPECT_EQ(host.lights, 0);
    ASSERT_EQ(effects.Particles().size(), 10u);
    // Half-way through their life they have grown and faded toward the last colour.
    effects.Step();
    effects.Draw();
    ASSERT_FALSE(host.canvas.sprites.empty());
    EXPECT_EQ(host.canvas.sprites[0].radius, 2048);
    EXPECT_EQ(host.canvas.sprites[0].colour.blue, 128);
    for (int i = 0; i < 5; ++i) effects.Step();
    EXPECT_TRUE(effects.Particles().empty());
}

// A burst looks the same at any frame rate: drawn first young and where it was started, then
// as old and as far out after the same time whether the frames are short or long.
TEST(EffectsServiceTest, ABurstAgesAndSpreadsByTimeNotByFrames) {
    struct sSeen {
        int32_t firstRadius = 0, laterRadius = 0;
        double farthest = 0.0;
    };
    auto watch = [](float step) {
        cStepHost host;
        host.step = step;
        cEffectsService effects(&host);
        EXPECT_TRUE(effects.LoadTable(kSmallTable));
        const sVector at = {5000, 6000, 7000};
        effects.StartEffect("POP", &at, nullptr);
        sSeen seen;
        effects.Step();
        effects.Draw();
        EXPECT_FALSE(host.canvas.sprites.empty());
        if (!host.canvas.sprites.empty()) seen.firstRadius = host.canvas.sprites[0].radius;
        for (int i = 0; i < int(0.25f / step + 0.5f); ++i) effects.Step();
        effects.Draw();
        EXPECT_FALSE(host.canvas.sprites.empty());
        if (!host.canvas.sprites.empty()) seen.laterRadius = host.canvas.sprites[0].radius;
        for (const auto& p : effects.Particles())
            seen.farthest =
                std::max(seen.farthest, std::hypot(p.x - 5000.0, p.y - 6000.0, p.z - 7000.0));
        return seen;
    };
    const sSeen fast = watch(0.01f), slow = watch(0.125f);
    EXPECT_EQ(fast.firstRadius, 1024) << "drawn at its start";
    EXPECT_EQ(slow.firstRadius, 1024) << "drawn at its start";
    EXPECT_NEAR(slow.laterRadius, fast.laterRadius, 2);
    // The particles' speeds are drawn at random; the farthest of ten differs a little.
    EXPECT_NEAR(slow.farthest, fast.farthest, 0.25 * fast.farthest);
}

// A stream runs until stopped, its source following the occupant; stopped, it makes no more
// and what it made fades out. Particles are bounded however many effects run.
TEST(EffectsServiceTest, AStreamFollowsItsOccupantAndFadesOutWhenStopped) {
    cStepHost host;
    cCarrier carrier;
    cEffectsService effects(&host);
    ASSERT_TRUE(effects.LoadTable(kSmallTable));
    const sVector offset = {0, 0, 0};
    const tEffectHandle trail = effects.StartEffect("TRAIL", &offset, &carrier);
    for (int i = 0; i < 10; ++i) effects.Step();  // 20 a second for half a second
    EXPECT_EQ(effects.Particles().size(), 9u);
    carrier.position = {900000, 2000, 3000};
    effects.Step();
    EXPECT_DOUBLE_EQ(effects.Particles().back().x, 900000.0);
    effects.StopEffect(trail);
    const size_t made = effects.Particles().size();
    effects.Step();
    EXPECT_EQ(effects.Particles().size(), made);
    for (int i = 0; i < 40; ++i) effects.Step();
    EXPECT_TRUE(effects.Particles().empty());

    host.step = 1.0f;
    for (int i = 0; i < 300; ++i) effects.StartEffect("TRAIL", nullptr, nullptr);
    for (int i = 0; i < 2; ++i) effects.Step();
    EXPECT_EQ(int32_t(effects.Particles().size()), kMaxParticles);
}

// When the world lets the occupant go, the service holds the last references: the effects on
// it end and let it go too. A name the table lacks keeps its handle and draws nothing.
TEST(EffectsServiceTest, EffectsEndWithTheirOccupant) {
    cStepHost host;
    cCarrier carrier;  // its count of 1 is the world's
    cEffectsService effects(&host);
    ASSERT_TRUE(effects.LoadTable(kSmallTable));
    const tEffectHandle trail = effects.StartEffect("TRAIL", nullptr, &carrier);
    const tEffectHandle unknown = effects.StartEffect("NOT IN THE FILE", nullptr, &carrier);
    effects.Step();
    EXPECT_EQ(effects.Live().size(), 2u);
    carrier.Release();  // the world's
    effects.Step();
    EXPECT_EQ(effects.Live().count(trail), 0u);
    EXPECT_EQ(effects.Live().count(unknown), 0u);
    EXPECT_EQ(carrier.mRefCount, 0u);
}

// Our ships' wakes: foam left where it is made lies on the water behind a ship under way, a
// trail that widens as it ages.
TEST(EffectsServiceTest, AShipsWakeTrailsOnTheWaterAndWidens) {
    constexpr int32_t kSternWu = -50 * 1024;
    constexpr int32_t kStepWu = 8 * 1024 / 20;  // 8 m/s in steps of 0.05 s
    for (const char* name : {"WAKE", "UNDERWAY1"}) {
        SCOPED_TRACE(name);
        cStepHost host;
        cCarrier ship;
        ship.position = {0, 0, 0};
        ship.transform = {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}};  // heading along z
        cEffectsService effects(&host);
        ASSERT_TRUE(effects.LoadTable(EffectFileText(DefaultEffects())));
        const sVector stern = {0, 0, kSternWu};
        effects.StartEffect(name, &stern, &ship);
        for (int i = 0; i < 400; ++i) {
            ship.position.z += kStepWu;
            effects.Step();
        }
        effects.Draw();
        const std::vector<sEffectSprite>& foam = host.canvas.sprites;
        ASSERT_FALSE(foam.empty());
        const int32_t sternZ = ship.position.z + kSternWu;
        const sEffectSprite* oldest = &foam[0];
        const sEffectSprite* newest = &foam[0];
        for (const sEffectSprite& s : foam) {
            EXPECT_LE(std::abs(s.position.y), 1024) << "off the water";
            EXPECT_LE(s.position.z, sternZ + 1024) << "ahead of the stern";
            if (s.position.z < oldest->position.z) oldest = &s;
            if (s.position.z > newest->position.z) newest = &s;
        }
        EXPECT_GE(sternZ - oldest->position.z, 100 * 1024) << "a short trail";
        EXPECT_GT(2 * oldest->radius, 3 * newest->radius) << "the old foam has not spread";
    }
}
