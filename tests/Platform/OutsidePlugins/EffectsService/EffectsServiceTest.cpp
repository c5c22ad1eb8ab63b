// Our effects service: unique handles that stay valid until stopped, references on followed
// occupants, and the tint levels.
#include <gtest/gtest.h>

#include "Platform/OutsidePlugins/EffectsService/EffectsService.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeServices.h"

namespace {

class cCarrier : public cFakeOccupant {
  public:
    sVector* GetPosition() override { return &position; }
    sMatrix* GetTransform() override { return &transform; }
    sVector position = {1000, 2000, 3000};
    sMatrix transform = {{0, 0, 4096, 0, 4096, 0, -4096, 0, 0}, {0, 0, 0}};  // a quarter turn
};

class cStepHost : public cFakeHost {
  public:
    float GetFrameSeconds() override { return 0.05f; }
};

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
