// The free flight with sound: the front end starts the host's sound and updates it every frame
// as the real front end does, and on the ground makes the flight's sounds one after another,
// apart in time: a quiet start, a burst of the guns, rounds striking the player's aircraft, an
// aircraft exploding nearby, and last the engine started and running. It logs when each phase
// began, in milliseconds after the sound started, so the test can find each in what reached
// the audio device.
#include <chrono>

#include "tests/integration/FreeFlight/FlightFrontEnd.h"
#include "tests/integration/FreeFlight/SoundApi.h"

namespace {

constexpr int32_t kInputTrigger = 7;
constexpr int32_t kHitEveryMs = 150;
constexpr int32_t kBesideWu = 40 * 1024;  // the exploding aircraft, this far to the side

class cSoundFlightFrontEnd : public cFlightFrontEnd {
  public:
    using cFlightFrontEnd::cFlightFrontEnd;

  protected:
    void OnStarted() override {
        mHost->StartSound();
        mStart = std::chrono::steady_clock::now();
    }
    bool StartsEngine() const override { return false; }

    bool FlyFrame(int32_t) override {
        mHost->UpdateSound();  // every frame, as the real front end does
        const int32_t now = int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - mStart)
                                        .count());
        while (mPhase < kSoundPhaseCount && now >= kSoundPhases[mPhase].startMs) {
            Begin(kSoundPhases[mPhase].name, now);
            ++mPhase;
        }
        const char* phase = mPhase > 0 ? kSoundPhases[mPhase - 1].name : "";
        if (std::string(phase) == kSoundHits && mOccupant && now >= mNextHitMs) {
            mNextHitMs = now + kHitEveryMs;
            mOccupant->Hit(nullptr, 0, 0, nullptr, 0);  // a round of no known kind: no harm
        }
        return mPhase >= kSoundPhaseCount;
    }

  private:
    void Begin(const char* name, int32_t now) {
        standin_log("FrontEnd sound %s %d", name, int(now));
        const std::string phase = name;
        SetInput(kInputTrigger, phase == kSoundGuns ? 1.0f : 0.0f);
        if (phase == kSoundHits) mNextHitMs = now;
        if (phase == kSoundExplosion && mOccupant) {
            sVector at = *mOccupant->GetPosition();
            at.x += kBesideWu;
            mWreck = CreateAI(kFlightType, at, *mOccupant->GetRotation(), "");
            cIWorld* world = World();
            if (cIOccupant* wreck = world ? world->FindOccupant(mWreck) : nullptr)
                wreck->Hit(wreck, 0, 0, nullptr, 0);  // struck by itself: it blows up
        }
        if (phase == kSoundEngine && mOccupant) mOccupant->HandleKey(kKeyStartEngine);
    }

    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
    int mPhase = 0;
    int32_t mNextHitMs = 0;
    uint32_t mWreck = 0;
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cSoundFlightFrontEnd>>("FrontEnd", host,
                                                                             folder);
}
