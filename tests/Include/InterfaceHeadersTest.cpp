// Every cross-module header compiles on its own terms, the shared records keep their byte
// layouts and defaults, and the test host can stand in for the real one.
#include "Include/EngineHandles.h"
#include "Include/cICodedTextFile.h"
#include "Include/cIEffectsService.h"
#include "Include/cIFlightModel.h"
#include "Include/cIFlightModelFactory.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cIGameModeFactory.h"
#include "Include/cIInputDevice.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cIMapFactory.h"
#include "Include/cINetEventSink.h"
#include "Include/cINetPlayerRegistry.h"
#include "Include/cINetworker.h"
#include "Include/cINetworkerFactory.h"
#include "Include/cIOccupant.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cIPluginLoader.h"
#include "Include/cISentenceBuilder.h"
#include "Include/cISimHost.h"
#include "Include/cISoundService.h"
#include "Include/cITextBank.h"
#include "Include/cIWeapon.h"
#include "Include/cIWeaponFactory.h"
#include "Include/cIWindowManager.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/sByteReader.h"
#include "Include/sColor.h"
#include "Include/sGameOptions.h"
#include "Include/sMapInfo.h"
#include "Include/sPoint.h"
#include "Include/sRect.h"
#include "tests/support/FakeHost.h"

#include <climits>
#include <cstring>
#include <type_traits>

#include <gtest/gtest.h>

namespace {

// Every object that crosses a module boundary is reached through cIPlugin's slots first.
template <typename... T>
constexpr bool AllPlugins = (std::is_base_of_v<cIPlugin, T> && ...);
// The fold over && breaks the build if one listed type does not derive from cIPlugin.
// std::is_base_of needs complete classes, so each header must define its interface, not merely
// declare it.
static_assert(
    AllPlugins<cISimHost, cIPluginLoader, cICodedTextFile, cINetworker, cINetworkerFactory,
               cINetPlayerRegistry, cINetPlayerRegistryFactory, cIOccupant, cIOccupantFactory,
               cIMap, cIMapFactory, cIWorld, cIWorldService, cIWorldFactory, cIGame,
               cIGameModeFactory, cIFlightModel, cIFlightModelFactory, cIWeapon, cIWeaponFactory,
               cIFrontEnd, cIFrontEndFactory, cIWindowManager, cIWindowManagerFactory,
               cISentenceBuilder, cIPhraseBookFactory, cITextBank, cITextBankFactory, cILocalUser,
               cILocalUserFactory, cIGameHelper, cIGameHelperFactory, cIInputDevice, cIInputEffect,
               cIEffectsService, cIEffectsServiceFactory, cISoundService>);
// The sink and the sound service's objects are plain interfaces, not plug-in objects.
static_assert(!std::is_base_of_v<cIPlugin, cINetEventSink>);
static_assert(!std::is_base_of_v<cIPlugin, cI3DSound>);

// The sizes other deliverables and the wire rely on.
static_assert(sizeof(sGameOptions) == 132 && sizeof(sPlayerOptions) == 13);
static_assert(sizeof(sMapInfo) == 13800);
static_assert(sizeof(sColor) == 4 && sizeof(sRect) == 16 && sizeof(sPoint) == 8);

// Reads a field by byte offset instead of member name, so moving or resizing a member makes the
// expectation fail. Nothing checks the range: offset plus sizeof(T) must stay within the record.
template <typename T>
T ReadAt(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

}  // namespace

TEST(GameOptions, DefaultRecordHoldsTheSharedValuesAtTheirOffsets) {
    const sGameOptions& o = kDefaultGameOptions;
    EXPECT_EQ(ReadAt<uint32_t>(&o, 0), 132u);
    EXPECT_EQ(ReadAt<uint32_t>(&o, 4), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&o) + 8, "untitled game");
    EXPECT_EQ(ReadAt<int32_t>(&o, 56), 903);
    EXPECT_EQ(ReadAt<int32_t>(&o, 60), 804);
    EXPECT_STREQ(reinterpret_cast<const char*>(&o) + 64, "FF01");
    EXPECT_EQ(ReadAt<int32_t>(&o, 96), 16);
    EXPECT_EQ(ReadAt<int32_t>(&o, 100), 16);
    EXPECT_EQ(ReadAt<int32_t>(&o, 104), 32);
    EXPECT_EQ(ReadAt<int32_t>(&o, 108), 0);
    EXPECT_EQ(ReadAt<int32_t>(&o, 112), 0);

    // Flags 41..55: all on except target location (49) and unlimited ammunition (52).
    for (size_t at = 41; at <= 55; ++at) {
        SCOPED_TRACE(at);
        // Each flag is one byte and must be exactly 1 or 0, not merely non-zero. The 15 of them
        // reach up to the integer at 56.
        EXPECT_EQ(ReadAt<uint8_t>(&o, at), (at == 49 || at == 52) ? 0 : 1);
    }
}

TEST(GameOptions, DefaultTextsAreZeroFilledBehindTheirEnd) {
    // Records are compared and sent byte for byte, so no stray byte may follow a text.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&kDefaultGameOptions);
    // Each row holds a text's offset, field size and length without its terminator. "untitled
    // game" takes 13 of 33 bytes, so bytes 21 to 40 must be zero, the terminator included. The
    // empty last text ends at 132, the end of the record.
    const struct { size_t offset, size, used; } kTexts[] = {{8, 33, 13}, {64, 32, 4}, {116, 16, 0}};
    for (const auto& t : kTexts) {
        SCOPED_TRACE(t.offset);
        for (size_t i = t.used; i < t.size; ++i) EXPECT_EQ(bytes[t.offset + i], 0) << i;
    }
}

// Like the game options, the record opens with its own size. The byte at 12 is the last of the 13,
// so no padding follows it despite the four-byte integers before it.
TEST(GameOptions, PlayerDefaultsCreateOnTheAlliedSide) {
    const sPlayerOptions& p = kDefaultPlayerOptions;
    EXPECT_EQ(ReadAt<uint32_t>(&p, 0), 13u);
    EXPECT_EQ(ReadAt<uint32_t>(&p, 4), 1u);
    EXPECT_EQ(ReadAt<int32_t>(&p, 8), 0);
    EXPECT_EQ(ReadAt<uint8_t>(&p, 12), 1);
}

TEST(MapInfo, ColoursLieInTheEngineByteOrder) {
    // The catalogue writes blue, green, red, alpha; the host reads them as one colour.
    static sMapInfo record{};
    // The value holds alpha 40, red 11, green 22 and blue 33, in hex. In little-endian memory the
    // lowest byte comes first, which puts blue at 11004 and alpha at 11007.
    record.horizonColour = ColourFromArgb(0x40112233);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    EXPECT_EQ(bytes[11004], 0x33);
    EXPECT_EQ(bytes[11005], 0x22);
    EXPECT_EQ(bytes[11006], 0x11);
    EXPECT_EQ(bytes[11007], 0x40);
}

// The members are listed as alpha, red, green, blue; Value packs them from the top byte down and
// FromValue undoes it. A default colour is zero in all four, alpha included.
TEST(Color, ValueIsAlphaRedGreenBlueFromTheTop) {
    const sColor red{255, 255, 0, 0};
    EXPECT_EQ(red.Value(), 0xFFFF0000u);
    EXPECT_EQ(sColor::FromValue(0x80102030u), (sColor{0x80, 0x10, 0x20, 0x30}));
    EXPECT_EQ(sColor{}.Value(), 0u);
    // Alpha is the most significant byte when colours are ordered.
    EXPECT_TRUE((sColor{0, 255, 255, 255}) < (sColor{1, 0, 0, 0}));
    EXPECT_FALSE((sColor{1, 0, 0, 0}) < (sColor{0, 255, 255, 255}));
}

// A rectangle is x, y, width, height with its far edges excluded, so touching ones do not overlap.
// In the far edge case the second ends at INT_MAX - 4, one past the first's start, leaving width
// 1. The first would end at INT_MAX + 5, which a 32-bit sum cannot hold.
TEST(Rect, IntersectTable) {
    const struct {
        const char* why;
        sRect a, b;
        bool nonEmpty;
        sRect out;
    } kCases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 10, 10}, true, {5, 5, 5, 5}},
        {"touching edges", {0, 0, 10, 10}, {10, 0, 5, 5}, false, {}},
        {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
        {"apart", {0, 0, 4, 4}, {-10, -10, 3, 3}, false, {}},
        {"negative size", {0, 0, -5, 10}, {0, 0, 10, 10}, false, {}},
        // Right edges past the int range must not wrap into a bogus overlap or miss one.
        {"far edge",
         {INT_MAX - 5, 0, 10, 10},
         {INT_MAX - 8, 0, 4, 4},
         true,
         {INT_MAX - 5, 0, 1, 4}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // Both outputs start with wrong values, so Intersect has to write them even without an
        // overlap, when the rectangle must come back as zeros. The call returns true in those
        // cases too; only nonEmpty tells them apart.
        bool nonEmpty = !c.nonEmpty;
        sRect out{7, 7, 7, 7};
        EXPECT_TRUE(sRect::Intersect(c.a, c.b, &nonEmpty, &out));
        EXPECT_EQ(nonEmpty, c.nonEmpty);
        EXPECT_EQ(out, c.out);
    }
}

// The first differing member decides, so {1, 9, 9, 9} comes before {2, 0, 0, 0}. Equal values are
// not less than each other, as std::map and std::sort require.
TEST(Rect, OrderedByXThenYThenWThenH) {
    EXPECT_TRUE((sRect{1, 9, 9, 9}) < (sRect{2, 0, 0, 0}));
    EXPECT_TRUE((sRect{1, 1, 1, 1}) < (sRect{1, 1, 1, 2}));
    EXPECT_FALSE((sRect{1, 1, 1, 1}) < (sRect{1, 1, 1, 1}));
    EXPECT_TRUE((sPoint{1, 5}) < (sPoint{2, 0}));
    EXPECT_TRUE((sPoint{1, 0}) < (sPoint{1, 5}));
    EXPECT_FALSE((sPoint{1, 5}) < (sPoint{1, 5}));
}

TEST(FakeHost, AnswersLikeAHostAndOutlivesItsReferences) {
    cFakeHost host;
    cISimHost* asHost = &host;
    void* out = nullptr;
    EXPECT_EQ(asHost->QueryInterface(IID_SimHost, &out), 1);
    EXPECT_EQ(out, static_cast<cIPlugin*>(&host));
    // A refused id must also clear the pointer, which still holds the previous answer here.
    EXPECT_EQ(asHost->QueryInterface(IID_WorldService, &out), 0);
    EXPECT_EQ(out, nullptr);

    // A plug-in that takes and gives back references must never delete the test's object.
    asHost->AddRef();
    // The count starts at 1 and goes 2, 1, 0, then stays at 0 instead of wrapping. The host lives
    // on the stack, where a delete at zero would be undefined behaviour.
    EXPECT_EQ(asHost->Release(), 1u);
    EXPECT_EQ(asHost->Release(), 0u);
    EXPECT_EQ(asHost->Release(), 0u);

    int32_t count = 5;
    EXPECT_EQ(asHost->GetOccupantFactories(&count), nullptr);
    EXPECT_EQ(asHost->GetFrontEnd(), nullptr);
    EXPECT_FALSE(asHost->IsKeyDown(17));
    EXPECT_EQ(asHost->FilePrintf(nullptr, "%d", 1), 0);
    EXPECT_EQ(asHost->GetClearColour(), (sColour{0, 0, 0, 0}));
}

TEST(FakeHost, ATestOverridesOneOperation) {
    struct cUserHost : cFakeHost {
        int32_t GetLocalUserId() override { return 42; }
    } host;
    // Calling through the interface shows that virtual dispatch reaches the override, while
    // GetTime keeps the fake's default.
    cISimHost& asHost = host;
    EXPECT_EQ(asHost.GetLocalUserId(), 42);
    EXPECT_EQ(asHost.GetTime(), 0);
}
