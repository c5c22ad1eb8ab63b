// Collision tests of a locally owned occupant: other occupants along the path it travelled, the
// ground under it and its side's map zones; and the geometry they use.
#include <cmath>

#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/sMapInfo.h"
#include "Platform/Random.h"
#include "Plugins/UnitCore/DamagePoint.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantSides.h"
#include "Plugins/UnitCore/Table.h"

namespace {

// World units run 1024 to the metre, so this ceiling is 2000 m, the ground clearance below is 2 m
// and the hard crash speed is 30 m/s downwards.
constexpr int32_t kGroundTestCeilingWu = 2048000;  // above it the ground is not asked
constexpr int32_t kGroundReachWu = 12000000;
constexpr int32_t kGroundClearanceWu = 2048;
// Minus 5000 m/s, so a NOGROUNDHIT type at any slower descent is treated as touching down gently.
constexpr int32_t kNoGroundHitThreshold = -5120000;
constexpr int32_t kHardCrashSpeed = -30720;  // world units a second
constexpr int32_t kTileWater = 2;
constexpr uint32_t kRepeatHitMs = 1000;
constexpr int32_t kZoneTimeLeftS = 60;
// A right angle is 16380 units, which makes 182 units a degree and 65520 a full turn.
constexpr int32_t kQuarterTurnAu = 16380;
constexpr double kRicochetHeadingPerRand = 0.9997864;
constexpr int32_t kRicochetSpeedWu = 30720;  // 30 m/s
constexpr double kOnSegmentToleranceM = 1.0;

double LengthM(double x, double y, double z) {
    return std::sqrt(x * x + y * y + z * z);
}

// Widening to double before subtracting keeps points that are far apart from overflowing 32 bits.
double DistanceM(const sVector& a, const sVector& b) {
    return LengthM((double(a.x) - b.x) / 1024.0, (double(a.y) - b.y) / 1024.0,
                   (double(a.z) - b.z) / 1024.0);
}

// Subtracts in 32 bits, so the two points must lie less than 2^31 units, about 2097 km, apart on
// each axis.
sVector Minus(const sVector& a, const sVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The box of a type in its own frame: x from x1 to x2, y from 0 to y1, z from z2 to z1.
void TypeBox(const cOccupantData* type, sVector* low, sVector* high) {
    *low = {type->mDeckBox[0], 0, type->mDeckBox[5]};
    *high = {type->mDeckBox[3], type->mDeckBox[1], type->mDeckBox[2]};
}

// A deck height above zero is what marks the box as usable; a null type has none.
bool HasBox(const cOccupantData* type) {
    return type && type->mDeckHeight > 0.0f;
}

// Gives null for a null pointer and for an occupant that does not derive from cOccupant, so
// callers test the result.
cOccupant* BaseOf(cIOccupant* occupant) {
    return dynamic_cast<cOccupant*>(occupant);
}

}  // namespace

// Brings the segment into the target's frame and returns the first point in table order within
// reach, which need not be the nearest. The walk uses the table's own cursor, so nothing called
// inside the loop may walk the same table.
cDamagePoint* cOccupant::GetDamagePoint(cIOccupant* target, const sVector* from, const sVector* to,
                                        float radiusM) {
    cOccupant* base = BaseOf(target);
    if (!base || !from || !to || !mHost || !base->mDamagePoints) return nullptr;
    // The segment in the target's frame, metres.
    sMatrix turn;
    // The negated angles belong with the inverse turn applied below; GetHeight uses the same pair.
    // Changing one without the other would turn the segment the wrong way.
    sAspect negated = {-base->mLastSeenRotation.pitch, -base->mLastSeenRotation.heading,
                       -base->mLastSeenRotation.roll};
    mHost->MatrixFromAngles(&turn, &negated);
    double ends[2][3];
    const sVector* points[2] = {from, to};
    for (int e = 0; e < 2; ++e) {
        double dx = (double(points[e]->x) - base->mLastSeenPosition.x) / 1024.0;
        double dy = (double(points[e]->y) - base->mLastSeenPosition.y) / 1024.0;
        double dz = (double(points[e]->z) - base->mLastSeenPosition.z) / 1024.0;
        double length = LengthM(dx, dy, dz);
        // An end lying exactly on the target's origin would otherwise divide by zero; with this
        // floor it stays at 0, 0, 0.
        if (length < 0.0001) length = 0.0001;
        // The turn works on integer vectors, so a direction of length 1024 is turned and the real
        // length multiplied back in. The result is rounded to whole metres: with no rotation, an
        // end 10.4 m away along x becomes 10.
        sVector direction = {int32_t(dx / length * 1024.0), int32_t(dy / length * 1024.0),
                             int32_t(dz / length * 1024.0)};
        TurnInverse(&turn, &direction);
        ends[e][0] = std::round(direction.x * length / 1024.0);
        ends[e][1] = std::round(direction.y * length / 1024.0);
        ends[e][2] = std::round(direction.z * length / 1024.0);
    }
    double d[3] = {ends[1][0] - ends[0][0], ends[1][1] - ends[0][1], ends[1][2] - ends[0][2]};
    double l2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    cTable* table = base->mDamagePoints;
    for (void* value = table->GotoStartT(); !table->AtEndT(); value = table->GotoNextT()) {
        cDamagePoint* point = static_cast<cDamagePoint*>(value);
        // A destroyed point no longer stops anything; the path is tested against the points that
        // are left.
        if (!point || point->mRemainingHitPoints <= 0) continue;
        double p[3] = {point->mPosition.x / 1024.0, point->mPosition.y / 1024.0,
                       point->mPosition.z / 1024.0};
        auto squared = [&](const double* a) {
            double x = p[0] - a[0], y = p[1] - a[1], z = p[2] - a[2];
            return x * x + y * y + z * z;
        };
        double d1 = squared(ends[0]);
        double d2 = squared(ends[1]);
        double distance2;
        // When neither end is farther from the point than the segment is long, the nearest place
        // is sought between the ends; otherwise the nearer end stands in for it.
        if (l2 > 0.0001 && l2 >= d1 && l2 >= d2) {
            double l = std::sqrt(l2);
            // Places the foot by comparing the two end distances. For ends at 0 and 10 and a point
            // on the line at 4, t = (4 + 10 - 6) / 20 = 0.4, which gives 4. Off the line it is an
            // approximation.
            double t = (std::sqrt(d1) + l - std::sqrt(d2)) / (2.0 * l);
            double c[3] = {std::trunc(ends[0][0] + t * d[0]), std::trunc(ends[0][1] + t * d[1]),
                           std::trunc(ends[0][2] + t * d[2])};
            distance2 = squared(c);
        } else {
            distance2 = l2 <= 0.0001 ? d1 : std::min(d1, d2);
        }
        // The striker's radius and the point's are added, both in metres, and touching exactly
        // counts as a hit.
        double reach = double(radiusM) + point->mRadius;
        if (distance2 <= reach * reach) return point;
    }
    return nullptr;
}

// Turns the segment into the box's frame, intersects it with three faces and turns the crossing
// back into world coordinates. corner2 must be the upper corner, because its y is taken as the top
// face. hit may be null and is left unwritten when the result is false.
bool cOccupant::CheckBB(const sVector* corner1, const sVector* corner2, const sVector* from,
                        const sVector* to, const sVector* origin, sVector* hit,
                        const sMatrix* matrix) {
    if (!corner1 || !corner2 || !from || !to || !origin || !matrix || !mHost) return false;
    sVector a = Minus(*from, *origin);
    sVector b = Minus(*to, *origin);
    Turn(matrix, &a);
    Turn(matrix, &b);
    double extent[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    for (double& e : extent) {
        if (e == 0.0) e = 1.0;  // no division by zero on a flat segment
    }
    const double start[3] = {double(a.x), double(a.y), double(a.z)};
    const double low[3] = {double(std::min(corner1->x, corner2->x)),
                           double(std::min(corner1->y, corner2->y)),
                           double(std::min(corner1->z, corner2->z))};
    const double high[3] = {double(std::max(corner1->x, corner2->x)),
                            double(std::max(corner1->y, corner2->y)),
                            double(std::max(corner1->z, corner2->z))};
    // The top face first, then the z face and the x face the moving point meets first.
    const int axes[3] = {1, 2, 0};
    // Movement towards positive z meets the low z face first, and towards negative z the high one;
    // x works alike. Going from z = -5000 to 5000 against a box from -2048 to 2048, t = (-2048 +
    // 5000) / 10000 = 0.2952.
    const double planes[3] = {double(corner2->y), extent[2] > 0 ? low[2] : high[2],
                              extent[0] > 0 ? low[0] : high[0]};
    for (int f = 0; f < 3; ++f) {
        int axis = axes[f];
        double t = (planes[f] - start[axis]) / extent[axis];
        double crossing[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            crossing[k] = k == axis ? planes[f] : start[k] + t * extent[k];
            // The face's own axis is skipped because the crossing lies on that plane by
            // construction; a crossing on an edge counts as inside.
            if (k != axis && (crossing[k] < low[k] || crossing[k] > high[k])) inside = false;
        }
        if (!inside) continue;
        sVector point = {int32_t(std::lround(crossing[0])), int32_t(std::lround(crossing[1])),
                         int32_t(std::lround(crossing[2]))};
        TurnInverse(matrix, &point);
        point = {point.x + origin->x, point.y + origin->y, point.z + origin->z};
        // t is not limited to 0..1, so this is what rejects crossings beyond the ends. On a 10 m
        // segment, a crossing 3 m past the end gives 3 + 13 = 16 m, 6 m too long. The tolerance
        // absorbs rounding.
        double along = DistanceM(*to, point) + DistanceM(point, *from);
        if (std::fabs(DistanceM(*from, *to) - along) > kOnSegmentToleranceM) return false;
        if (hit) *hit = point;
        return true;
    }
    return false;
}

// Returns the deck's height in metres relative to this occupant's origin, not above sea or ground.
// Zero also stands for a point outside the box, a type without a deck and the local player.
float cOccupant::GetHeight(const sVector* point) {
    if (!point || !mHost || !mData || mData->mDeckHeight == 0.0f || IsLocalPlayer()) return 0.0f;
    sMatrix turn;
    sAspect negated = {-mLastSeenRotation.pitch, -mLastSeenRotation.heading,
                       -mLastSeenRotation.roll};
    mHost->MatrixFromAngles(&turn, &negated);
    sVector local = Minus(*point, mLastSeenPosition);
    TurnInverse(&turn, &local);
    sVector low, high;
    TypeBox(mData, &low, &high);
    if (local.x < low.x || local.x > high.x || local.z < low.z || local.z > high.z) return 0.0f;
    // The point is put on the deck in the local frame and turned back, so a tilted deck gives
    // different heights at different places. 2.5 m becomes 2560 units.
    sVector deck = {local.x, int32_t(mData->mDeckHeight * 1024.0f + 0.5f), local.z};
    TurnInverse(&mTransform, &deck);
    return float(deck.y) / 1024.0f;
}

// Runs the occupant, ground and zone tests, in that order, over the path since the last completed
// test. The states it sets are read later by Hit and CheckDamage, and callers choose the tests by
// the flags.
bool cOccupant::CheckCollision(float intervalS, bool testGround, bool testZones,
                               int32_t crashSpeed) {
    if (!IsLocal() || !mHost) return false;
    mCollisionTimer += mFrameSeconds;
    // Cleared before the interval is checked, so a collision is reported for one call and does not
    // linger through calls that skip the tests.
    mStates &= ~(kOccHitGround | kOccHitOccupant | kOccCollisionPending | kOccOnWater);
    mCollisionPoint = nullptr;
    mCollisionUserID = 0;
    if (mStates & kOccUndamageable) return false;
    // The marker in x means there is no drawn position yet, so the simulated one is used.
    if (mLastSeenPosition.x == kNotDrawnYet) mLastSeenPosition = mPosition;
    // Between intervals the tests are skipped, except at or below the last known ground height,
    // where waiting could let the occupant sink through.
    if (mCollisionTimer < intervalS && mLastSeenPosition.y > mGroundHeight) return false;
    bool groundFresh = false;
    if (mLastSeenPosition.y < kGroundTestCeilingWu) {
        mGroundHeight = mHost->GetTerrainHeight(mLastSeenPosition.x, mLastSeenPosition.z, 0);
        groundFresh = true;
    }
    // Cleared later than the collision states, so zone membership holds between two tests.
    mStates &= ~kOccInZone;
    mCollisionTimer = 0.0f;

    bool collided = CollideWithOccupants();
    bool grounded = false;
    if (testGround && !collided) grounded = CollideWithGround(crashSpeed, groundFresh);
    if (testZones && !grounded) TestZones();
    // Moved on only after a completed test: the next path then starts where this one ended and
    // also covers the frames skipped in between.
    mPreviousPosition = mLastSeenPosition;
    return collided || grounded;
}

// Takes one candidate near the path, drops repeats and relatives, then lets DetailedCollision
// decide. The collision fields are written only once a hit is certain.
bool cOccupant::CollideWithOccupants() {
    cIOccupant* other =
        mWorld ? mWorld->FindOnSegment(&mPreviousPosition, &mLastSeenPosition, GetRadius(), mNetID)
               : nullptr;
    if (!other || other == this) return false;
    cOccupant* e = BaseOf(other);
    cOccupantData* otherType = other->GetOccupantData();
    if (!e || !otherType || !mData) return false;  // nothing of ours to test against
    // The same occupant again within a second is the same collision, seen from the next frame.
    uint32_t now = mNetworker ? uint32_t(mNetworker->GetServerTime()) : 0;
    // The unsigned difference survives a wrap of the clock. After a hit at 5000, the same occupant
    // is ignored at 5400 and counts again at 6000.
    if (mLastCollidedID != 0 && e->mNetID == mLastCollidedID &&
        now - mLastCollisionTime < kRepeatHitMs) {
        return false;
    }
    bool found = false;
    cDamagePoint* struck = nullptr;
    // A refuelling point not of the opposite side is struck by nearness alone. This comes before
    // the exclusions below, so an undamageable one still registers.
    if (otherType->IsType("REFUEL") && !otherType->IsType(OppositeSideWord(mData))) {
        found = true;
    } else if ((e->mStates & kOccUndamageable) || e->mNetID == mParentID ||
               e->mParentID == mNetID || e->mParentID == mParentID ||
               (mParent && mParent->GetParentID() == e->mNetID)) {
        return false;
    } else {
        found = DetailedCollision(e, &struck);
    }
    if (!found) return false;
    mCollisionTime = mLastCollisionTime = now;
    mCollidedID = mLastCollidedID = e->mNetID;
    mStates |= kOccHitOccupant | kOccCollisionPending;
    mCollisionPoint = struck;
    cIOccupant* player = mHost->GetPlayerOccupant();
    // The user is recorded when the local player is this occupant or its direct parent, for
    // instance the one that launched it.
    if (player && (player == this || player == mParent)) mCollisionUserID = mUserID;
    if (e->mStates & kOccPlayer) mCollidedUserID = e->mUserID;
    return true;
}

// Tries the target's damage points, then its box, then our own box, and falls back on hardness
// when neither has a box. It can move and stop this occupant even when it returns false.
bool cOccupant::DetailedCollision(cOccupant* e, cDamagePoint** struck) {
    if ((e->mStates & kOccDead) || (mStates & kOccDead)) return false;
    cOccupantData* otherType = e->mData;
    bool tracer = TypeIs("TRACER");
    if (e->mDamagePoints && e->mDamagePoints->GetSize() > 0) {
        cDamagePoint* point =
            GetDamagePoint(e, &mPreviousPosition, &mLastSeenPosition, GetRadius());
        if (point) {
            // A point too hard to penetrate ends the test here; the boxes behind it are not tried.
            if (point->mHardness > mData->mPenetration) {
                if (tracer) Ricochet();
                return false;
            }
            *struck = point;
            return true;
        }
    }
    if (HasBox(otherType)) {
        mLastCollided = e;
        sVector low, high, at;
        TypeBox(otherType, &low, &high);
        if (CheckBB(&low, &high, &mPreviousPosition, &mLastSeenPosition, &e->mLastSeenPosition, &at,
                    &e->mTransform)) {
            // The occupant is stopped at the surface before penetration is judged, so a box that
            // resists still holds it there.
            mLastSeenPosition = mPosition = at;
            mWorldVelocity = mVelocity = {0, 0, 0};
            if (otherType->mHardness <= mData->mPenetration) return true;
            if (tracer) {
                // Must follow the zeroing of the velocity above, which would otherwise wipe out
                // the speed Ricochet sets.
                Ricochet();
                return false;
            }
        }
    }
    // The same test with the roles swapped: the target's origin is taken as the moving point and
    // our own box as the obstacle.
    if (HasBox(mData)) {
        sVector low, high, at;
        TypeBox(mData, &low, &high);
        sVector moved = Minus(mLastSeenPosition, mPreviousPosition);
        sVector from = Minus(e->mLastSeenPosition, moved);
        if (CheckBB(&low, &high, &from, &e->mLastSeenPosition, &mLastSeenPosition, &at,
                    &mTransform)) {
            mLastSeenPosition = mPosition = mPreviousPosition;
            mWorldVelocity = mVelocity = {0, 0, 0};
            // Here it is the target's penetration against our hardness that counts.
            if (mData->mHardness <= otherType->mPenetration) return true;
        }
    }
    // If a box exists its shape has had the last word; nearness alone suffices just for two types
    // without one.
    if (HasBox(otherType) || HasBox(mData)) return false;
    if (otherType->mHardness > mData->mPenetration) {
        if (tracer) {
            Ricochet();
            return false;
        }
        // Being unable to pierce the target still counts if it can pierce us: with our hardness 3
        // and its penetration 5, the result is true.
        return !(mData->mHardness > otherType->mPenetration);
    }
    return true;
}

// Tips the drawn attitude a quarter turn about x, adds a random heading and sends the occupant off
// along its own z axis at a fixed speed.
void cOccupant::Ricochet() {
    sMatrix m;
    mHost->MatrixFromAngles(&m, &mLastSeenRotation);
    mHost->MatrixRotateX(&m, kQuarterTurnAu);
    sAspect turn = {0, int32_t(random_rand() * kRicochetHeadingPerRand), 0};
    mHost->MatrixRotateAngles(&m, &turn);
    sAspect rotation = mRotation;
    mHost->MatrixToAngles(&m, &rotation);
    mVelocity.z = kRicochetSpeedWu;
    SetRotation(&rotation);
}

bool cOccupant::CollideWithGround(int32_t crashSpeed, bool groundFresh) {
    if (!groundFresh) {
        mGroundHeight = mHost->GetTerrainHeight(mLastSeenPosition.x, mLastSeenPosition.z, 0);
    }
    bool collided = false;
    // Widened to 64 bits so that the difference cannot overflow. At y = 5000 over ground at 3000
    // the gap is 2000, within 2048, and counts as contact.
    if (mGroundHeight < kGroundReachWu &&
        int64_t(mLastSeenPosition.y) - mGroundHeight <= kGroundClearanceWu) {
        bool water = false;
        int32_t threshold = kNoGroundHitThreshold;
        if (!TypeIs("NOGROUNDHIT")) {
            threshold = crashSpeed;
            cIMap* map = mHost->GetMap();
            water = map && map->GetTileKind(mLastSeenPosition.x, mLastSeenPosition.z) == kTileWater;
        }
        // The velocity saved by the last ground test is used, since the current one may already
        // have been zeroed by a collision.
        int32_t verticalSpeed = mPreviousWorldVelocity.y;
        // Downward speeds are negative, so greater means gentler: with a crash speed of -5120,
        // -3000 is a touchdown and -6000 a collision.
        if (verticalSpeed > threshold) {
            CheckNoseOver();
        } else {
            mCollisionTime = mNetworker ? uint32_t(mNetworker->GetServerTime()) : 0;
            // Our own id stands for the ground, unless an occupant has already been recorded.
            if (!(mStates & kOccHitOccupant)) mCollidedID = mNetID;
            mStates |= kOccHitGround | kOccCollisionPending;
            collided = true;
            if (water) mStates |= kOccOnWater;
            bool hardCrash = verticalSpeed <= kHardCrashSpeed;
            if (hardCrash) {
                mStates |= kOccHardCrash;
                // Children die with a hard crash at once; this occupant is only marked here, and
                // CheckDamage settles its own fate.
                for (cIOccupant* child : mChildren) {
                    if (cOccupant* c = BaseOf(child)) c->mStates |= kOccHardCrash | kOccDead;
                }
            }
            if (!hardCrash && IsLocalPlayer()) SetFPP(false);
        }
    }
    mPreviousWorldVelocity = mWorldVelocity;
    return collided;
}

// Sets the zone state during the last minute of a timed game, if the occupant is near one of its
// side's extraction points.
void cOccupant::TestZones() {
    cIMap* map = mHost->GetMap();
    if (!map) return;
    int32_t left = map->GetTimeLeft();
    const sMapInfo* info = map->GetMapInfo();
    // Seconds; -1 means the game has no time limit, so no end is near.
    if (left < 0 || left >= kZoneTimeLeftS || !info) return;
    const sVector* centres = nullptr;
    const float* radii = nullptr;
    const int32_t* flags = nullptr;
    int32_t count = 0;
    if (info->axisExtractionCount > 0 && TypeIs("AXIS")) {
        centres = info->axisExtractionPositions;
        radii = info->axisExtractionRadii;
        flags = info->axisExtractionFlags;
        count = info->axisExtractionCount;
    } else if (info->alliedExtractionCount > 0 && TypeIs("ALLIED")) {
        centres = info->alliedExtractionPositions;
        radii = info->alliedExtractionRadii;
        flags = info->alliedExtractionFlags;
        count = info->alliedExtractionCount;
    }
    // Keeps a count from the map data from reading past the arrays.
    if (count > kMapExtractionPoints) count = kMapExtractionPoints;
    double own = GetRadius();
    for (int32_t i = 0; i < count; ++i) {
        double dx = (double(mLastSeenPosition.x) - centres[i].x) / 1024.0;
        // A zero flag ignores height, making the zone a vertical column; otherwise it is a sphere.
        double dy = flags[i] ? (double(mLastSeenPosition.y) - centres[i].y) / 1024.0 : 0.0;
        double dz = (double(mLastSeenPosition.z) - centres[i].z) / 1024.0;
        // The squares of the radii are added, not the radii: 10 m and 100 m give 10100, so the
        // limit is about 100.5 m, not 110.
        if (own * own + double(radii[i]) * radii[i] > dx * dx + dy * dy + dz * dz) {
            mStates |= kOccInZone;
            return;
        }
    }
}
