#include "Plugins/UnitCore/AnimShape.h"

#include "Include/DataFileLines.h"
#include "Include/cISimHost.h"

cAnimShape::cAnimShape(cIOccupant* occupant, const char* name, cISimHost* host)
    : mHost(host), mOccupant(occupant) {
    DataCopyText(mName, name);
}

cAnimShape::cAnimShape(const cAnimShape& other)
    : cAnimShape(other.mOccupant, other.mName, other.mHost) {
    *this = other;
    mActive = 1;
}

cAnimShape& cAnimShape::operator=(const cAnimShape& other) = default;

cAnimShape::~cAnimShape() {
    mActive = 0;
    if (!mHost) return;
    if (mElement) mHost->RemoveElement(mElement);
    mElement = nullptr;
    if (mAnimation) mHost->FreeShapeAnimation(mAnimation);
    mAnimation = nullptr;
}
