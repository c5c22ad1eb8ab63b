/*
 * Carries a person from free fall to land or water, with or without an open chute. HandleKey notes
 * when the ripcord was pulled, TryOpenChute later turns that into an open or failed chute, and
 * UpdateAsAI works out the fall. UpdateAsPlayer puts stick input before that fall step and the
 * chute check after it. Update picks one of six states from height, chute and tile, and shows the
 * matching shape. The chute bits in mStates, mPullTime and mChuteFailed link these steps.
 */
#include "Plugins/UnitPerson/HumanOccupant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Include/InterfaceIds.h"
#include "Include/cIFrontEnd.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cISentenceBuilder.h"
#include "Include/cISimHost.h"
#include "Include/Units.h"
#include "Platform/Clock.h"
#include "Platform/Random.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/OccEffectDefaults.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Sound.h"
#include "Plugins/UnitPerson/HumanFactory.h"

namespace {

// Indexed by state number, so the order must match the state constants; the same holds for
// kEntrySounds in Enter.
constexpr const char* kShapeNames[kHumanStates] = {"FALLING", "CHUTE",      "LAWNDART",
                                                   "LANDED",  "WATERSPLAT", "WATERFLOAT"};
constexpr int32_t kWaterTile = 2;
constexpr int32_t kFallLimitWu = 256000;  // 250 m/s
constexpr int32_t kChuteLimitWu = 51200;  // 50 m/s
constexpr double kGravityWu = 10045.44;   // 9.81 m/s2
constexpr double kSideDragWu = 10240.0;   // 10 m/s2
constexpr double kChuteDragWu = 5120.0;   // 5 m/s2
constexpr float kCollisionIntervalS = 0.33f;
constexpr int32_t kCrashSpeedWu = 5120;
constexpr double kTiltPerInput = 45.5;
constexpr float kFailureChance = 0.1f;
constexpr uint32_t kEndBits = 0x48c;

bool gFontSelected = false;

// Moves v toward 0 by step, stopping at 0 rather than crossing it.
int32_t Towards0(int32_t v, int32_t step) {
    // With a step of 200, 300 goes to 100 and then to 0, so drag can stop a movement but never
    // reverse it.
    if (v > 0) return std::max(0, v - step);
    if (v < 0) return std::min(0, v + step);
    return 0;
}

}  // namespace

cHumanOccupant::cHumanOccupant(cISimHost* host, cOccupantData* data) {
    mData = data;
    Init(host);
}

void cHumanOccupant::Init(cISimHost* host) {
    std::snprintf(mOccupantFolder, sizeof mOccupantFolder, "%s", HumanPluginFolder());
    mHost = host;
    Reset();
    mPullTime = 0;
    mWindSound = nullptr;
    mChuteFailed = mImpactStarted = mDown = false;
    for (int i = 0; i < kHumanStates; ++i) {
        // A type may lack some of these shapes, so an entry can be null and is tested wherever it
        // is used. All start inactive; Update switches on the one for the current state.
        mShapes[i] = TableEntry<cAnimShape>(mAnimShapes, kShapeNames[i]);
        if (mShapes[i]) mShapes[i]->SetActive(false);
    }
    mWindSound = TableEntry<cSound>(mSounds, "WINDFALLING");
    // Every new person starts with its chute shut, whatever its type: the state table and the
    // fall step open it only after the ripcord.
    SetChute(false);
}

cHumanOccupant::~cHumanOccupant() {
    // The sound comes from the mSounds table, so it is stopped here but not deleted.
    if (mWindSound) mWindSound->Stop();
}

int32_t cHumanOccupant::QueryInterface(const GUID& id, void** out) {
    if (Answer(id, out, {IID_HumanOccupant})) return 1;
    return cOccupant::QueryInterface(id, out);
}

void cHumanOccupant::SetChute(bool open) {
    // Both bits are cleared before one is set, so exactly one of them holds afterwards.
    mStates &= ~(kChuteNone | kChuteOpen);
    mStates |= open ? kChuteOpen : kChuteNone;
}

float cHumanOccupant::Input(int i) const {
    // A missing channel reads as 0, the same as a centred stick.
    return mInputs && i >= 0 && i < mInputCount ? mInputs[i] : 0.0f;
}

// Switches every shape off and returns the state whose shape was showing, so Update can tell
// whether the state has changed. A type with no shapes at all has nothing to show that, so mState
// answers instead.
int32_t cHumanOccupant::HideShapes() {
    const bool posed = IsLocal() && (mStates & kOccPlayer);
    int32_t previous = kHumanNoState;
    bool anyShape = false;
    for (int i = 0; i < kHumanStates; ++i) {
        cAnimShape* shape = mShapes[i];
        if (!shape) continue;
        anyShape = true;
        if (posed) {
            // The stick's x axis poses the player's person.
            shape->mCycleTime = 0;
            // Maps -1, 0 and 1 to 0, 0.5 and 1. The cycle time of 0 goes with it, so that the
            // stick sets the pose.
            shape->mStartFraction = (Input(0) + 1.0f) / 2.0f;
        }
        if (shape->mActive) previous = i;
        shape->SetActive(false);
    }
    return anyShape ? previous : mState;
}

void cHumanOccupant::DropWindSound() {
    if (mWindSound) mWindSound->Stop();
    mWindSound = nullptr;
}

void cHumanOccupant::Update() {
    if (mStates & kOccOutOfPlay) return;
    cOccupant::Update();
    if (!mHost) return;
    const int32_t terrain = mHost->GetTerrainHeight(mLastSeenPosition.x, mLastSeenPosition.z, 0);
    // Widened to 64 bits so that adding the margin to the terrain height cannot overflow.
    const bool near = int64_t(mLastSeenPosition.y) < int64_t(terrain) + kHumanNearGroundWu;
    cIMap* map = mHost->GetMap();
    const bool water =
        map && map->GetTileKind(mLastSeenPosition.x, mLastSeenPosition.z) == kWaterTile;

    const int32_t previous = HideShapes();
    // A dead person whose shape is already off stays hidden.
    if (previous == kHumanNoState && (mStates & kOccDead)) return;

    mDown = false;
    int32_t state;
    if (!near)
        state = ChuteOpen() ? kHumanChute : kHumanFalling;
    else if (ChuteOpen())
        state = water ? kHumanWaterFloat : kHumanLanded;
    else
        state = water ? kHumanWaterSplat : kHumanLawnDart;
    // Entry sounds and the bailout count belong to the change of state, not to each frame spent in
    // it.
    if (state != previous) Enter(state);
    mState = state;

    if (near) {
        mDown = true;
        // Coming this low with the chute shut counts as a failure: TryOpenChute will no longer
        // open it, and PostDraw3D shows the message.
        if (!ChuteOpen()) mChuteFailed = true;
        // One flag for both: only the first contact, of either kind, starts an effect.
        if (!mImpactStarted) {
            mImpactStarted = true;
            StartEffect(water ? "HITWATER" : "HITGROUND");
        }
    }
    if (mShapes[state]) mShapes[state]->SetActive(true);
    // UpdateAsAI takes the hit points to 0 at touchdown; here that becomes death.
    if (mHitPoints <= 0) mStates |= kOccDead | kOccCollisionPending;
}

void cHumanOccupant::Enter(int32_t state) {
    static constexpr const char* kEntrySounds[kHumanStates] = {"GERONIMO", "BLOSSOM", "THUMP",
                                                               "LANDED",   "SPLASH",  "SPLASH"};
    PlaySound(kEntrySounds[state]);
    // Everything past this point is for the four states near the ground, where the wind sound
    // ends.
    if (state == kHumanFalling || state == kHumanChute) return;
    DropWindSound();
    // These states begin some way above the terrain, so they can be entered before touchdown takes
    // the hit points to 0. Only a person still alive at that moment is counted.
    if ((state == kHumanLanded || state == kHumanWaterFloat) && mHitPoints > 0)
        Tally(mUserID, kStatBailouts, 1);
}

void cHumanOccupant::UpdateAsAI() {
    if (!mHost) return;
    const float dt = mFrameSeconds;
    SetVelocity(&mVelocity);
    const int32_t ground = mHost->GetTerrainHeight(mPosition.x, mPosition.z, mNetID);
    // The lower limit applies from the pull of the ripcord, before the chute bit changes.
    const int32_t limit = mPullTime ? kChuteLimitWu : kFallLimitWu;
    // At a step of 0.1 s this takes 1005 off the vertical speed.
    if (mData && mData->mGravity) mWorldVelocity.y -= ToWholeUnits(0.5 + kGravityWu * dt);
    if (mWorldVelocity.y < -limit) mWorldVelocity.y = -limit;
    if (mLastSeenPosition.y > ground) {
        const int32_t side = ToWholeUnits(kSideDragWu * dt);
        mWorldVelocity.x = Towards0(mWorldVelocity.x, side);
        mWorldVelocity.z = Towards0(mWorldVelocity.z, side);
        // The drag comes after the limit. At 0.1 s it gives back 512, so a person falling at the
        // chute limit of 51200 settles at 50688.
        mWorldVelocity.y =
            Towards0(mWorldVelocity.y, ToWholeUnits((mPullTime ? kChuteDragWu : 0) * dt));
    } else {
        // At or below the terrain the person is stopped and set on the surface before the move
        // below.
        mWorldVelocity = mVelocity = {0, 0, 0};
        mPosition.y = mLastSeenPosition.y = ground;
    }
    mPosition.x += ToWholeUnits(mWorldVelocity.x * double(dt) + 0.5);
    mPosition.y += ToWholeUnits(mWorldVelocity.y * double(dt) + 0.5);
    mPosition.z += ToWholeUnits(mWorldVelocity.z * double(dt) + 0.5);
    mLastSeenPosition = mPosition;
    // The lean fades by a fifth per step, whatever the step's length: 1000 becomes 800, then 640.
    mRotation.pitch = ToWholeUnits(mRotation.pitch * 0.8);
    mRotation.roll = ToWholeUnits(mRotation.roll * 0.8);
    mLastSeenRotation = mRotation;
    mHost->PushMatrix(&mTransform);
    // Brings the own-axes velocity into line with the world one. The next step begins by passing
    // mVelocity to SetVelocity, so without this it would start from the speed before gravity and
    // drag.
    mHost->RotateVector(&mWorldVelocity, &mVelocity);
    mHost->PopMatrix();
    CheckCollision(kCollisionIntervalS, true, true, kCrashSpeedWu);
    // The height is asked again because the person has moved to another x and z since the first
    // query.
    if (mPosition.y <= mHost->GetTerrainHeight(mPosition.x, mPosition.z, mNetID)) {
        mPosition.y = mGroundHeight;
        mVelocity = mWorldVelocity = {0, 0, 0};
        mHitPoints = 0;
    }
}

void cHumanOccupant::UpdateAsPlayer() {
    mInputs = nullptr;
    mInputCount = 0;
    int32_t pitchIn = 0, headingIn = 0;
    if (cIFrontEnd* frontEnd = mHost->GetFrontEnd()) {
        frontEnd->GetInputValues(&mInputCount, &mInputs);
        if (!mInputs || mInputCount < 0) mInputCount = 0;
        mInputValues[0] = mInputs;
        // The pitch channel grows as the stick goes forward, which puts an aircraft's nose down:
        // the person leans the same way.
        pitchIn = ToWholeUnits(-Input(1) * 100.0f);
        headingIn = ToWholeUnits(Input(5) * 100.0f);
    }
    // A full deflection of 1.0 becomes 100 and then a tilt of 4550.
    sAspect tilt = {ToWholeUnits(pitchIn * kTiltPerInput), ToWholeUnits(headingIn * kTiltPerInput),
                    0};
    // A person who is down no longer leans with the stick; Update sets mDown.
    if (mDown) tilt.pitch = tilt.heading = 0;
    mLastSeenRotation = tilt;
    SetRotation(&tilt);
    if (mInputs && Input(7) != 0.0f && Input(6) == 0.0f) FireWeapon(-1, -1);
    UpdateAsAI();
    // The wind sound is kept going by starting it again whenever it has run out. DropWindSound
    // clears the pointer, which ends this.
    if (mWindSound && !mWindSound->IsPlaying()) mWindSound->Play(&mLastSeenPosition, 0);
    // Comes after the fall step, so a death or ground hit flagged there keeps the chute shut.
    TryOpenChute();
    if ((mStates & kOccDead) && mHost->GetPlayerOccupant() == this) {
        SetFPP(false);
        if (cILocalUser* user = mHost->GetLocalUser()) user->HandOverOccupant(this);
    }
}

void cHumanOccupant::TryOpenChute() {
    if (!mPullTime || ChuteOpen() || (mStates & (kOccHitGround | kOccDead)) || mChuteFailed) return;
    // The unsigned difference stays right when the clock wraps: a pull at 0xFFFFFF00 seen at 0x100
    // is 512 ms old.
    if (uint32_t(clock_ms() - uint32_t(mPullTime)) < kChuteDelayMs) return;
    // The factor is about 1/32767, so draws up to 3276 fall below 0.1 and fail. One draw settles
    // it: the chute either fails for good or opens now.
    if (float(random_rand()) * 0.000030518509f < kFailureChance) {
        mChuteFailed = true;  // a failed chute never opens
        return;
    }
    SetChute(true);
    DropWindSound();
    // Only chosen here; UpdateAsPlayer starts it on its next step.
    mWindSound = TableEntry<cSound>(mSounds, "WINDCHUTE");
    if (mTallies) {
        void* found = mTallies->Find(mUserID);
        // The overall figure is halved when the chute opens, while the bailout itself is counted
        // later, in Enter.
        if (found && found != ContainerEnd())
            static_cast<sOccupantTally*>(found)->stats[0][kStatOverall] /= 2;
    }
    if (!TypeIs("NOBROADCAST")) AnnounceBailOut();
}

void cHumanOccupant::AnnounceBailOut() {
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    cILocalUser* user = mHost->GetLocalUser();
    cISentenceBuilder* sentences = mHost->GetPhraseBook();
    // The announcement is optional: if one of these services is absent, the chute still opens,
    // silently.
    if (!frontEnd || !user || !sentences) return;
    int32_t handle = 0;
    if (!sentences->Begin(kBailedOutText, &handle)) return;
    sentences->AddPlayerName(handle, int32_t(user->GetPlayerId()));
    std::u16string text;
    if (sentences->ComposeToText(handle, &text)) frontEnd->SendMessageToAll(text);
}

bool cHumanOccupant::HandleKey(int32_t key) {
    if (mHost) mHost->MatrixToAngles(&mTransform, &mRotation);
    // A second press is ignored once a pull time is set, so it cannot restart the delay.
    if (key == kKeyRipcord && !ChuteOpen() && !(mStates & (kOccHitGround | kOccDead)) &&
        mPullTime == 0) {
        // 0 means "not pulled": a pull at clock 0 is taken a millisecond later.
        mPullTime = int32_t(clock_ms());
        if (mPullTime == 0) mPullTime = 1;
    }
    // Works only near the ground; higher up the key changes nothing here and just goes on to the
    // base.
    if (key == kKeyEnd && mHost &&
        int64_t(mLastSeenPosition.y) <
            int64_t(mHost->GetTerrainHeight(mLastSeenPosition.x, mLastSeenPosition.z, 0)) +
                kHumanNearGroundWu)
        mStates |= kEndBits;
    return cOccupant::HandleKey(key);
}

void cHumanOccupant::PostDraw3D() {
    if (!mHost) return;
    if (!gFontSelected) {
        // The flag is shared by all persons, so the font is selected once per process.
        gFontSelected = true;
        mHost->SelectFont("8pt");
    }
    if (!mChuteFailed) return;
    sColour red = {};
    red.red = 255;
    red.alpha = 255;
    // Starts 60 left of the middle so that the text sits roughly centred: x is 340 on a screen 800
    // wide.
    mHost->DrawText("CHUTE FAILED!!!", mHost->GetScreenWidth() / 2 - 60,
                    mHost->GetScreenHeight() / 2, red);
}

void cHumanOccupant::Hit(cIOccupant* attacker, int32_t sequence, uint32_t value,
                         const char* damagePoint, uint32_t attackerUser) {
    // The base deals with the hit first, so the floor below acts on its result.
    cOccupant::Hit(attacker, sequence, value, damagePoint, attackerUser);
    // Hits never end a person: touching down does.
    if (mHitPoints <= 0) mHitPoints = 1;
}
