#include "Platform/OutsidePlugins/GameHelper/GameHelper.h"

#include <cmath>
#include <new>

#include "Include/PluginEntry.h"
#include "Include/Units.h"
#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cGameHelperFactory>(host, pluginFolder);
}

namespace {

constexpr int32_t kMatrixOne = 4096;
constexpr int32_t kShakeAu = 364;  // two degrees of pitch at full magnitude
// The outside camera stays this far above the ground under it: behind a wreck on a slope, or an
// aircraft low over a hillside, the place at the distance can lie inside the hill, and from
// there no ground is drawn below the horizon.
constexpr int32_t kCameraClearanceWu = 2 * kWuPerMetre;

}  // namespace

cGameHelper::cGameHelper(cISimHost* host) : mHost(host) {
    mOwner = host;
}

int32_t cGameHelper::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_GameHelper, IID_Plugin});
}

void cGameHelper::GetPosition(sVector* out) {
    if (out) *out = mPosition;
}

void cGameHelper::Reset(int32_t value) {
    (void)value;
    mFollowedId = 0;
    mDistanceM = kHelperDefaultDistanceM;
    mViewAngles = {0, 0, 0};
    mMode = 0;
    mOrbitAu = 0;
    mShakeLeftS = 0.0f;
}

void cGameHelper::SetCameraDistance(float metres) {
    // A camera inside out or a NaN would put the viewer anywhere.
    if (std::isfinite(metres) && metres >= 0.0f) mDistanceM = metres;
}

void cGameHelper::SetViewAngles(const sAspect* angles) {
    if (angles) mViewAngles = *angles;
}

void cGameHelper::SetCameraOffset(const sVector* offset) {
    if (offset) mOffset = *offset;
}

void cGameHelper::TurnCamera(const sAspect* angles) {
    if (!angles) return;
    mViewAngles.pitch += angles->pitch;
    mViewAngles.heading += angles->heading;
    mViewAngles.roll += angles->roll;
}

void cGameHelper::NearbyExplosion(float magnitude, float duration) {
    if (!std::isfinite(magnitude) || !std::isfinite(duration)) return;
    mShakeMagnitude = std::fmin(std::fabs(magnitude), 1.0f);
    mShakeLeftS = std::fmax(duration, 0.0f);
}

cIOccupant* cGameHelper::FollowedPlayer() {
    cIOccupant* player = mHost ? mHost->GetPlayerOccupant() : nullptr;
    return player && mFollowedId && player->GetNetID() == mFollowedId ? player : nullptr;
}

bool cGameHelper::HandleKey(int32_t key) {
    if (key != kKeyCockpitView && key != kKeyChaseView && key != kKeyLookAround) return true;
    cIOccupant* player = FollowedPlayer();
    if (!player) return true;
    // Every view shows the aircraft (the cockpit is its inside shape) and looks ahead.
    player->SetFPP(key == kKeyCockpitView);
    player->SetShapeDisplay(true);
    mViewAngles = {0, 0, 0};
    mOrbitAu = 0;
    mMode = key == kKeyLookAround ? kCameraModeOrbit : kCameraModeFollow;
    return false;
}

cIOccupant* cGameHelper::Followed() {
    cIWorldService* service = mHost ? mHost->GetWorldService() : nullptr;
    cIWorld* world = service ? service->GetWorld() : nullptr;
    return world && mFollowedId ? world->FindOccupant(mFollowedId) : nullptr;
}

// The matrix turns a vector as the engine turns an occupant's shape (4096 = 1.0).
void cGameHelper::Turn(const sMatrix& m, const sVector& in, sVector* out) const {
    const int64_t x = in.x, y = in.y, z = in.z;
    out->x = int32_t((m.r[0] * x + m.r[3] * y + m.r[6] * z) / kMatrixOne);
    out->y = int32_t((m.r[1] * x + m.r[4] * y + m.r[7] * z) / kMatrixOne);
    out->z = int32_t((m.r[2] * x + m.r[5] * y + m.r[8] * z) / kMatrixOne);
}

void cGameHelper::Step() {
    cIOccupant* occupant = Followed();
    if (!occupant || !mHost) return;  // the viewer stays where it was
    const sVector* at = occupant->GetPosition();
    const sAspect* rotation = occupant->GetRotation();
    if (!at || !rotation) return;

    if (mShakeLeftS > 0.0f) mShakeLeftS -= mHost->GetFrameSeconds();
    const int32_t shake = mShakeLeftS > 0.0f ? int32_t(mShakeMagnitude * kShakeAu) : 0;

    if (occupant->GetFPP()) {
        mCameraAngles = *rotation;
        mCameraAngles.pitch += shake;
        mHost->MatrixFromAngles(&mMatrix, &mCameraAngles);
        sVector seat;
        Turn(mMatrix, mOffset, &seat);
        mPosition = {at->x + seat.x, at->y + seat.y, at->z + seat.z};
        Draw();
        return;
    }
    if (mMode == kCameraModeOrbit) mOrbitAu += kHelperOrbitStepAu;
    mCameraAngles = {mViewAngles.pitch + shake, rotation->heading + mViewAngles.heading + mOrbitAu,
                     0};
    mHost->MatrixFromAngles(&mMatrix, &mCameraAngles);
    const sVector ahead = {0, 0, int32_t(mDistanceM * kWuPerMetre)};
    sVector back;
    Turn(mMatrix, ahead, &back);
    mPosition = {at->x - back.x, at->y - back.y, at->z - back.z};
    const int32_t ground = mHost->GetTerrainHeight(mPosition.x, mPosition.z, 0);
    if (ground > kLowestGroundWu && ground < kHighestGroundWu &&
        int64_t(mPosition.y) < int64_t(ground) + kCameraClearanceWu) {
        mPosition.y = ground + kCameraClearanceWu;
        // Raised, it still looks at the aircraft: down the line from its new place.
        const double dx = double(at->x) - mPosition.x, dy = double(at->y) - mPosition.y,
                     dz = double(at->z) - mPosition.z;
        mCameraAngles.pitch =
            int32_t(std::lround(std::atan2(dy, std::hypot(dx, dz)) * kAuPerRadian)) + shake;
        mHost->MatrixFromAngles(&mMatrix, &mCameraAngles);
    }
    Draw();
}

void cGameHelper::Draw() {
    if (mHost) mHost->MoveViewer(&mMatrix, &mPosition);
}

cGameHelperFactory::~cGameHelperFactory() {
    PluginEntryForget(this);
}

int32_t cGameHelperFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_GameHelper, IID_Plugin});
}

bool cGameHelperFactory::Create(cIGameHelper** out) {
    if (!out) return false;
    *out = new (std::nothrow) cGameHelper(mHost);
    return *out != nullptr;
}
