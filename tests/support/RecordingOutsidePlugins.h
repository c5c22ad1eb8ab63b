/*
 * Records what callers ask of each faked service in public containers, and answers from public
 * fields that a test sets beforehand. The code under test calls through the overridden interface
 * methods; the test then reads the containers directly. Logs only grow here, so a test that wants
 * a fresh start clears them itself. Nothing is locked, so calls and checks belong on one thread.
 */
#pragma once
// Fakes of the plug-ins outside the system that note what callers pass: the effects service
// (unique handles, a live set), the game helper (camera settings and a settable viewer), the
// 3-D sound service and its sounds (settable play state), the input device's effects and the
// local user. Each notes its calls in `calls` as "<what> <argument>".
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Include/Units.h"
#include "Include/cIInputDevice.h"
#include "Include/cISoundService.h"
#include "tests/support/FakeServices.h"

// Started and stopped are full histories, while live holds the handles begun and not yet stopped.
// After two starts and a stop of handle 1, started has two entries and live holds just 2.
class cRecordingEffects : public cFakeEffectsService {
  public:
    struct sStarted {
        std::string name;
        sVector position;
        // Kept as a bare pointer for comparison; this record does not keep the occupant alive.
        cIOccupant* occupant;
        tEffectHandle handle;
    };
    tEffectHandle StartEffect(const char* name, const sVector* position,
                              cIOccupant* occupant) override {
        // Incremented before use, so the first handle is 1 and 0 is left free.
        tEffectHandle handle = ++mLastHandle;
        // A std::string must not be built from a null pointer, so a null name is noted as an empty
        // one.
        started.push_back({name ? name : "", position ? *position : sVector{}, occupant, handle});
        live.insert(handle);
        return handle;
    }
    // Each stop is noted, even for an unknown or already stopped handle, where the erase changes
    // nothing. A double stop therefore shows up in stopped.
    void StopEffect(tEffectHandle effect) override {
        stopped.push_back(effect);
        live.erase(effect);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const sStarted& s : started) names.push_back(s.name);
        return names;
    }

    std::vector<sStarted> started;
    std::vector<tEffectHandle> stopped;
    std::set<tEffectHandle> live;

  private:
    tEffectHandle mLastHandle = 0;
};

class cRecordingGameHelper : public cFakeGameHelper {
  public:
    void SetCameraDistance(float metres) override { Call("distance", metres); }
    void SetViewSetting(float value) override { Call("setting", value); }
    void SetViewFlag(bool on) override { Call("flag", on ? 1.0 : 0.0); }
    // Only y is noted, and a null offset reads the same as a y of 0.
    void SetCameraOffset(const sVector* offset) override {
        calls.push_back("offset " + std::to_string(offset ? offset->y : 0));
    }
    // Hands out the fake's own field, so a test can move the viewer between calls and a caller's
    // writes land there too.
    sVector* GetViewerPosition() override { return hasViewer ? &viewer : nullptr; }
    sAspect* GetCameraAngles() override { return &camera; }

    bool hasViewer = true;
    sVector viewer = {0, 0, 0};
    sAspect camera = {0, 0, 0};
    std::vector<std::string> calls;

  private:
    // %g drops trailing zeros and keeps six significant digits: 2.5 gives "distance 2.5", a true
    // flag gives "flag 1".
    void Call(const char* what, double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%s %g", what, value);
        calls.push_back(text);
    }
};

// Only play, stop and give back enter the ordered log; the setters keep just their last value.
class cRecording3DSound : public cI3DSound {
  public:
    void Play() override {
        calls.push_back("play");
        playing = true;
    }
    void Stop() override {
        calls.push_back("stop");
        playing = false;
    }
    void SetPosition(double x, double y, double z) override { position = {x, y, z}; }
    void SetVelocity(double x, double y, double z) override { velocity = {x, y, z}; }
    void SetOrientation(double pitch, double roll, double minusHeading) override {
        orientation = {pitch, roll, minusHeading};
    }
    void SetVolume(double value) override { volume = value; }
    void SetFrequency(double hz) override { frequency = hz; }
    int32_t IsPlaying() override { return playing ? 1 : 0; }
    // Must not delete: the sound service's unique_ptr still owns this object. The playing state
    // stays as it was.
    void GiveBack() override {
        calls.push_back("give back");
        givenBack = true;
    }
    double GetLength() override { return length; }
    double GetPlayPosition() override { return playPosition; }

    std::vector<std::string> calls;
    bool playing = false;
    bool givenBack = false;
    double length = 0.0;
    double playPosition = 0.0;
    double volume = 0.0;
    double frequency = 0.0;
    // Empty until the matching setter is first called, so "never set" differs from "set to zeros".
    std::vector<double> position, velocity, orientation;
};

// Makes a recording sound for every request (or none while `refuse` is set) and keeps them,
// so a test can look at a sound after its owner gave it back.
class cRecordingSoundService : public cFakeSoundService {
  public:
    cI3DSound* CreateSound(const char* waveFile, int32_t flags, int32_t value) override {
        // Noted before the refusal check, so refused requests are listed too.
        requests.push_back(std::string(waveFile ? waveFile : "") + " " + std::to_string(flags) +
                           " " + std::to_string(value));
        if (refuse) return nullptr;
        sounds.push_back(std::make_unique<cRecording3DSound>());
        // The pointer stays good when the vector grows, because only the unique_ptrs move.
        return sounds.back().get();
    }
    std::vector<std::string> requests;
    std::vector<std::unique_ptr<cRecording3DSound>> sounds;
    bool refuse = false;
};

// Effects go into one list in call order: a plain PlayEffect as its bare file name, the others
// behind a prefix. ReadChannels leaves the caller's values untouched.
class cRecordingInputDevice : public cFake<cIInputDevice> {
  public:
    void Configure(int32_t, float, float) override {}
    void Activate(int32_t) override {}
    void Poll() override {}
    void ReadChannels(float* const[kInputChannelCount]) override {}
    void PlayDirectionalEffect(const char* fileName, float, float) override {
        effects.push_back(std::string("directional ") + (fileName ? fileName : ""));
    }
    void PlayEffect(const char* fileName) override { effects.push_back(fileName ? fileName : ""); }
    void StartEffect(int32_t number) override {
        effects.push_back("start " + std::to_string(number));
    }
    void StopEffect(int32_t number) override {
        effects.push_back("stop " + std::to_string(number));
    }
    cIInputEffect* GetEffect(int32_t) override { return nullptr; }
    void StartFlight(float throttlePercent) override { flightStarts.push_back(throttlePercent); }

    std::vector<std::string> effects;
    std::vector<float> flightStarts;  // the throttle of each flight start
};
