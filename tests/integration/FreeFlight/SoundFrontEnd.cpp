// The free flight with sound: the front end starts the host's sound as the real front end
// does, flies the player's aircraft with its engine started, and at the end logs how many sound
// instances play. On the ground, with the engine started, the engine's sound is playing.
#include "tests/integration/FreeFlight/FlightFrontEnd.h"

namespace {

constexpr tSoundInstance kSoundInstances = 63;  // the sound stage's table: 1 to 63

class cSoundFlightFrontEnd : public cFlightFrontEnd {
  public:
    using cFlightFrontEnd::cFlightFrontEnd;

  protected:
    void OnStarted() override { mHost->StartSound(); }

    bool FlyFrame(int32_t flown) override {
        if (flown < mFlightFrames) return false;
        int playing = 0;
        for (tSoundInstance i = 1; i <= kSoundInstances; ++i) playing += mHost->IsSoundPlaying(i);
        standin_log("FrontEnd sounds playing %d", playing);
        return true;
    }
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cSoundFlightFrontEnd>>("FrontEnd", host,
                                                                             folder);
}
