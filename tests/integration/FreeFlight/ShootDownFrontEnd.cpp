// The free flight with a target: the player sits on the default map's airfield while, out over
// the sea, an AI fighter of its side hunts an enemy aircraft flying straight and level ahead. The
// camera rides behind the fighter. What the fight is made of is logged (rounds fired, rounds
// striking, the target shot down) and the screen is saved when a round first strikes and when the
// target goes down; the flight ends a while after that (or at the frame limit).
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/integration/FreeFlight/FightFrontEnd.h"

namespace {

constexpr int32_t kWu = 1024;  // world units a metre
// Over the sea west of the airfield, further from the player than an AI pilot looks for enemies
// (on this map, where everybody fights everybody, the player sitting on the airfield is one):
// the target ahead, the fighter 600 m behind it, both heading north.
constexpr int32_t kSeaM = kTerrainKitFieldM - 11000;  // west of the field, over the sea
constexpr sVector kTargetAt{kSeaM * kWu, 600 * kWu, (kTerrainKitFieldM - 2000) * kWu};
constexpr sVector kHunterAt{kSeaM * kWu, 600 * kWu, (kTerrainKitFieldM - 2600) * kWu};

class cShootDownFrontEnd : public cFightFrontEnd {
  public:
    using cFightFrontEnd::cFightFrontEnd;

  protected:
    sFightShots Shots() const override { return {nullptr, kShootDownStruckShot, kShootDownShot}; }

    void OnStarted() override {
        const sAspect north{0, 0, 0};
        mFollowed = CreateAI(kFlightType, kHunterAt, north, kHunterMission);
        CreateAI(kTargetType, kTargetAt, north, kTargetMission);
    }
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cShootDownFrontEnd>>("FrontEnd", host,
                                                                           folder);
}
