#pragma once
// Our game helper: the camera of a running game. Every game step it finds the occupant it
// follows in the world, works out where the viewer stands (in the cockpit, or behind and
// above at the camera distance along the view angles) and places the host's viewer there at
// once: the game draws its view before the helper's drawing step, and a viewer placed only
// then would lag a frame behind the aircraft it sits in. The drawing step places it again. Its
// viewing position is also the listener of the sounds and the centre around which the map brings
// terrain, sky and sun up to date, so it always answers one.
//
// The keys the player's occupant passes on choose the view of the player's own aircraft: F1 the
// cockpit (the first-person view with the cockpit and its instruments shown; Backspace there is
// the aircraft's own key for the gunsight over the open view), F2 the chase view behind it, F3
// a look around it, the camera circling the aircraft. They act only while the camera follows
// the player's occupant, so the end of a game keeps its own camera.
#include <cstdint>

#include "Include/cIGameHelper.h"

class cIOccupant;
class cISimHost;

inline constexpr float kHelperDefaultDistanceM = 20.0f;
inline constexpr int32_t kHelperOrbitStepAu = 182;  // one degree a step while orbiting
inline constexpr int32_t kCameraModeFollow = 0;
inline constexpr int32_t kCameraModeOrbit = 3;
inline constexpr int32_t kKeyCockpitView = 112, kKeyChaseView = 113,
                         kKeyLookAround = 114;  // F1..F3

class cGameHelper : public cIGameHelper {
  public:
    explicit cGameHelper(cISimHost* host);
    cGameHelper(const cGameHelper&) = delete;
    cGameHelper& operator=(const cGameHelper&) = delete;

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool HandleKey(int32_t key) override;  // false: the key chose a view
    void GetPosition(sVector* out) override;
    void Reset(int32_t value) override;
    void SetFollowedOccupant(uint32_t netId) override { mFollowedId = netId; }
    void SetCameraDistance(float metres) override;
    sAspect GetViewAngles() override { return mViewAngles; }
    void SetViewAngles(const sAspect* angles) override;
    void SetCameraOffset(const sVector* offset) override;
    void Step() override;
    sVector* GetViewerPosition() override { return &mPosition; }
    sAspect* GetCameraAngles() override { return &mCameraAngles; }
    void TurnCamera(const sAspect* angles) override;
    void SetViewSetting(float value) override { mViewSetting = value; }
    void SetViewFlag(bool on) override { mViewFlag = on; }
    void SetCameraMode(int32_t mode) override { mMode = mode; }
    void Draw() override;
    void NearbyExplosion(float magnitude, float duration) override;

    // What the helper was told, for its own use and its tests.
    uint32_t GetFollowedOccupant() const { return mFollowedId; }
    float GetCameraDistance() const { return mDistanceM; }
    int32_t GetCameraMode() const { return mMode; }
    bool GetViewFlag() const { return mViewFlag; }
    const sMatrix& GetViewerMatrix() const { return mMatrix; }

  private:
    cIOccupant* Followed();
    cIOccupant* FollowedPlayer();
    void Turn(const sMatrix& matrix, const sVector& in, sVector* out) const;

    cISimHost* mHost;
    uint32_t mFollowedId = 0;
    float mDistanceM = kHelperDefaultDistanceM;
    sAspect mViewAngles = {0, 0, 0};
    sVector mOffset = {0, 0, 0};
    float mViewSetting = 0.0f;
    bool mViewFlag = false;
    int32_t mMode = 0;
    int32_t mOrbitAu = 0;
    float mShakeMagnitude = 0.0f;
    float mShakeLeftS = 0.0f;
    sVector mPosition = {0, 0, 0};
    sAspect mCameraAngles = {0, 0, 0};
    sMatrix mMatrix = {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}};
};

// The module's plug-in object: answers IID_GameHelper and makes the helper of each game.
class cGameHelperFactory : public cIGameHelperFactory {
  public:
    explicit cGameHelperFactory(cISimHost* host) : mHost(host) { mOwner = host; }
    ~cGameHelperFactory() override;
    int32_t QueryInterface(const GUID& id, void** out) override;
    bool Create(cIGameHelper** out) override;

  private:
    cISimHost* mHost;
};
