/*
 * Draws an extra shape along with its occupant through the host's view elements. Draw is the entry
 * point: it asks Hidden whether the shape shows now, loads shape and animation on first need,
 * places or updates the element, and has MoveWithOccupant give it position and matrix. Each
 * placement hands the previous element back to the host, so mElement must be null once that
 * element is removed. The free functions below open a type's folder and load shapes for this class
 * and others.
 */
#include "Plugins/UnitCore/AnimShape.h"

#include <cstdio>
#include <string>

#include "Include/DataFileLines.h"
#include "Include/OccupantStates.h"
#include "Include/cISimHost.h"
#include "Platform/Clock.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantShapes.h"
#include "Plugins/UnitCore/Table.h"

namespace {

// A shape with a damage mode other than 0 needs at least one of these state bits to show.
constexpr uint32_t kDamagedBands = kOccHealthLow | kOccHealthMid | kOccHardCrash;
// Keeps the fraction just below 1, so a finished animation rests on its last frame.
constexpr float kLastFraction = 0.999f;

}  // namespace

cAnimShape::cAnimShape(cIOccupant* occupant, const char* name, cISimHost* host)
    : mHost(host), mOccupant(occupant) {
    DataCopyText(mName, name);
}

cAnimShape::cAnimShape(const cAnimShape& other)
    : cAnimShape(other.mOccupant, other.mName, other.mHost) {
    *this = other;
    // Set after the assignment, which would otherwise carry over the inactive state of the source.
    mActive = 1;
}

cAnimShape& cAnimShape::operator=(const cAnimShape& other) = default;

// The placed element goes first and its animation after it. Without a host nothing can have been
// released, so both steps are skipped.
cAnimShape::~cAnimShape() {
    mActive = 0;
    if (!mHost) return;
    if (mElement) mHost->RemoveElement(mElement);
    mElement = nullptr;
    if (mAnimation) mHost->FreeShapeAnimation(mAnimation);
    mAnimation = nullptr;
}

void cAnimShape::SetActive(bool on) {
    mActive = on ? 1 : 0;
    if (!on) Forget();
}

// Clearing the pointer makes the next Draw ask for a new element instead of passing on a removed
// one.
void cAnimShape::Forget() {
    if (mElement && mHost) mHost->RemoveElement(mElement);
    mElement = nullptr;
}

// The tests run as a chain, and the first that fails hides the shape. A pair of equal flags that
// are both set means the view, or the owner, does not matter; with both clear the shape is never
// drawn.
bool cAnimShape::Hidden() {
    if (!mActive || !mOccupant || !mHost) return true;
    cIOccupant* o = mOccupant;
    const cOccupant* base = dynamic_cast<const cOccupant*>(o);
    uint32_t states = o->GetStates();
    if (!o->GetShapeDisplay()) return true;
    if (!mShowFirstPerson && !mShowOutside) return true;
    if (!mShowOwn && !mShowOthers) return true;
    if (mShowFirstPerson != mShowOutside && bool(mShowFirstPerson) != o->GetFPP()) return true;
    if (mDamageMode != 0 && !(states & kDamagedBands)) return true;
    // The hard crash bit is one of the damaged bands, so mode 2 passes the line above and is
    // narrowed here.
    if (mDamageMode == 2 && !(states & kOccHardCrash)) return true;
    if (mShowOwn != mShowOthers) {
        cIOccupant* player = mHost->GetPlayerOccupant();
        // An occupant counts as the player's own by net id, or when both own-aircraft bits are
        // set; one bit alone is not enough.
        bool own = (player && player->GetNetID() == o->GetNetID()) ||
                   ((states & kOccAircraftOwnA) && (states & kOccAircraftOwnB));
        if (bool(mShowOwn) != own) return true;
    }
    // Once the occupant has an end shape, shapes meant for both owner and others give way to the
    // one named ENDGAME.
    if (mShowOwn == mShowOthers && base && base->mEndShape && !nocase_equal(mName, "ENDGAME")) {
        return true;
    }
    return false;
}

void cAnimShape::Draw(float fraction) {
    if (Hidden()) {
        Forget();
        return;
    }
    if (!LoadAnimShape(this)) {
        // Switching off stops a shape that cannot be loaded from being tried again at every draw.
        mActive = 0;
        return;
    }
    if (mAnimated) {
        LoadAnimation();
        if (!mAnimation) {
            mAnimated = 0;  // drawn without animation from the next call on
            return;
        }
        // The time is set on the animation before the pose is applied to the element, and the
        // element is refreshed after that, so it shows this call's frame.
        mHost->SetAnimationTime(mAnimation, Frame(fraction));
        mElement = mHost->PlaceAnimatedShape(mShape, mOccupant->GetPosition(),
                                             mOccupant->GetTransform(), mElement);
        if (!mElement) return;
        MoveWithOccupant();
        mHost->ApplyShapeAnimation(mAnimation, mElement);
        mHost->RefreshElement(mElement);
        // Normals are smoothed once for each element, not at every draw. Animated shapes are
        // smoothed regardless of mSmooth, which only governs the still ones below.
        if (mSmoothedElement != mElement) {
            mHost->SmoothElementNormals(mElement);
            mSmoothedElement = mElement;
        }
        return;
    }
    mElement =
        mHost->PlaceShape(mShape, mOccupant->GetPosition(), mOccupant->GetTransform(), mElement);
    if (!mElement) return;
    MoveWithOccupant();
    if (mSmooth && mSmoothedElement != mElement) {
        mHost->SmoothElementNormals(mElement);
        mSmoothedElement = mElement;
    }
}

// Opens the key-frame file once as a test before loading it. When it is missing mAnimation stays
// null, and Draw then clears mAnimated on this shape.
void cAnimShape::LoadAnimation() {
    if (mAnimation || !mShapeFile[0]) return;
    cOccupantData* type = mOccupant->GetOccupantData();
    const char* folder = type ? type->mFolder : mShapeFolder;
    std::string path = DataPath(folder, mShapeFile) + ".FKF";
    FILE* probe = mHost->FileOpen(path.c_str(), "r");
    if (!probe) {
        // Marked on the type's template too, so the type's other occupants skip the test.
        if (type && type->mAnimShapes) {
            void* shape = type->mAnimShapes->Find(mName);
            // Find answers ContainerEnd for an unknown name, while null is a legal stored value,
            // so both are ruled out before the cast.
            if (shape && shape != ContainerEnd()) static_cast<cAnimShape*>(shape)->mAnimated = 0;
        }
        return;
    }
    mHost->FileClose(probe);
    sFolder* handle = OpenTypeFolder(mHost, folder);
    std::string file = std::string(mShapeFile) + ".FKF";
    mAnimation = mHost->LoadShapeAnimation(handle, file.c_str(), mShape);
    if (handle) mHost->CloseFolder(handle);
    if (mAnimation) mFrameCount = mHost->GetAnimationLength(mAnimation);
}

// A cycle time overrides the caller's fraction. With a 2 s cycle that loops, 5000 ms after the
// start leaves 1000 ms, fraction 0.5, and of 20 frames that is int(10.5) = 10. Without the loop
// the fraction 2.5 is cut to 0.999 and the last frame, 19, stays.
int32_t cAnimShape::Frame(float fraction) {
    if (mCycleTime > 0.0f) {
        uint32_t now = clock_ms();
        if (mStartClock == 0) mStartClock = int32_t(now);
        int32_t period = int32_t(mCycleTime * 1000.0f);
        // The unsigned difference stays right when the millisecond clock wraps round to zero.
        int32_t t = int32_t(now - uint32_t(mStartClock));
        if (mLoop && period > 0) t %= period;
        // A cycle below one millisecond gives a period of 0; the caller's fraction is then used
        // instead of dividing by zero.
        if (period > 0) fraction = float(t) / float(period);
    }
    if (fraction < 0.0f) fraction = mStartFraction < 0.0f ? 0.0f : mStartFraction;
    if (fraction > kLastFraction) fraction = kLastFraction;
    int32_t frame = int32_t(fraction * float(mFrameCount) + 0.5f);
    // Rounding can reach the frame count itself, and an empty animation would give -1; both ends
    // are held in range.
    if (frame > mFrameCount - 1) frame = mFrameCount - 1;
    return frame < 0 ? 0 : frame;
}

void cAnimShape::MoveWithOccupant() {
    // Without a parent the shape follows the identity: a quarter-scale matrix would shrink it.
    // The element keeps the matrix it is given and reads it whenever the view is drawn, so it
    // is the shape's own, living as long as the element, never one of this call's.
    sMatrix& matrix = mPlacement;
    matrix = {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}};
    const cOccupant* base = dynamic_cast<const cOccupant*>(mOccupant);
    // A shape that does not follow the parent takes the occupant's own matrix, one that does takes
    // the parent's.
    if (!mFollowParent) {
        matrix = *mOccupant->GetTransform();
    } else if (base && base->mParent) {
        matrix = *base->mParent->GetTransform();
    }
    sVector position = *mOccupant->GetLastSeenPosition();
    if (mHasOffset) {
        sMatrix turn = *mOccupant->GetTransform();
        // Only the rotation is wanted: the offset is turned from the occupant's own axes into
        // world axes and then added to the position. The push and the pop must stay paired.
        turn.t[0] = turn.t[1] = turn.t[2] = 0;
        sVector offset = mOffset;
        mHost->PushMatrix(&turn);
        mHost->RotateVectorInverse(&offset, &offset);
        mHost->PopMatrix();
        position = {position.x + offset.x, position.y + offset.y, position.z + offset.z};
    }
    mHost->MoveElement(mElement, &position, &matrix);
}

// The caller closes the folder it gets, and must expect null for empty text or a missing host.
sFolder* OpenTypeFolder(cISimHost* host, const char* folderText) {
    if (!host || !folderText || !folderText[0]) return nullptr;
    // A type's folder is found by the scan below the working folder; an absolute one stands
    // alone.
    if (sFolder* absolute = host->OpenFolder(folderText, nullptr, 0)) return absolute;
    return host->OpenFolder(folderText, host->GetCurrentPath(0), 0);
}

sShape_def* LoadTypeShape(cISimHost* host, const char* folderText, const char* file) {
    if (!host || !file || !file[0]) return nullptr;
    sFolder* folder = OpenTypeFolder(host, folderText);
    // A folder that did not open is still passed on as null, and only an open one is closed. The
    // shape stays loaded after the folder is closed.
    sShape_def* shape = host->LoadShape(folder, file, 0);
    if (folder) host->CloseFolder(folder);
    return shape;
}

sShape_def* LoadAnimShape(cAnimShape* shape) {
    if (!shape) return nullptr;
    // A loaded shape is kept and returned on later calls. A failed load leaves mShape null, so
    // each further call tries the file again.
    if (!shape->mShape && shape->mShapeFile[0]) {
        std::string file = std::string(shape->mShapeFile) + ".FSD";
        shape->mShape = LoadTypeShape(shape->mHost, shape->mShapeFolder, file.c_str());
    }
    return shape->mShape;
}

// A shape shown in both views does not count as external.
bool IsExternalShape(const cAnimShape& shape) {
    return shape.mShowOutside && !shape.mShowFirstPerson;
}

cAnimShape* FirstExternalShape(cTable* shapes, bool active) {
    if (!shapes) return nullptr;
    // The end is tested with AtEndT and not by a null value, because a table may hold null; such
    // entries are skipped. With active set, shapes that are switched off are passed over too.
    for (void* value = shapes->GotoStartT(); !shapes->AtEndT(); value = shapes->GotoNextT()) {
        cAnimShape* shape = static_cast<cAnimShape*>(value);
        if (shape && IsExternalShape(*shape) && (!active || shape->mActive)) return shape;
    }
    return nullptr;
}
