/*
 * Records input that hits a registered region and answers questions about it. Dispatch keeps an
 * event when some registered region accepts it; CountMatches and GetLastMatch later search that
 * list with a region the caller passes, while IsHeld and CursorPosition ask the host for the
 * present state. cRegionHolder ties one region to the registry by its id, where 0 means not
 * registered.
 */
#include "Plugins/FrontEnd/Kit/InputRegion.h"

#include "Include/cISimHost.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {

constexpr int32_t kModifierCodes[kModifierCount] = {16, 17, 18};

bool TestsHold(const sModifierTest (&tests)[kModifierCount], const bool (&states)[kModifierCount]) {
    for (int i = 0; i < kModifierCount; ++i) {
        // With test off the modifier may be up or down; with test on and required false it must be
        // up.
        if (tests[i].test && states[i] != tests[i].required) return false;
    }
    return true;
}

bool IsMouseCode(int32_t code) {
    return code == 1 || code == 2 || code == 4;
}

}  // namespace

void CursorPosition(int32_t* x, int32_t* y) {
    int16_t cx = 0, cy = 0;
    if (cISimHost* host = GetHost()) host->GetMousePosition(&cx, &cy);
    if (x) *x = cx;
    if (y) *y = cy;
}

bool cInputRegion::Contains(int32_t px, int32_t py) const {
    // The far edges are outside: x 10 with w 20 takes 10 to 29. The sums are made in 64 bits so
    // that a large x plus w cannot overflow.
    return int64_t(px) >= x && int64_t(px) < int64_t(x) + w && int64_t(py) >= y &&
           int64_t(py) < int64_t(y) + h;
}

bool cInputRegion::Matches(const sInputEvent& event) const {
    const bool states[kModifierCount] = {event.shift, event.ctrl, event.alt};
    if (event.code == mouseCode) return Contains(event.x, event.y) && TestsHold(mouseTests, states);
    if (event.code == keyCode) return TestsHold(keyTests, states);
    return false;
}

bool cInputRegistry::Register(const cInputRegion& region, int32_t* id) {
    if (id) *id = 0;
    if (!mRegions.emplace(mNextId, region).second) return false;
    if (id) *id = mNextId;
    ++mNextId;
    return true;
}

bool cInputRegistry::Unregister(int32_t id) {
    if (id != 0) mRegions.erase(id);
    return true;
}

bool cInputRegistry::Dispatch(const sInputEvent& event, bool* consumed) {
    bool taken = false;
    for (const auto& [id, region] : mRegions) {
        if (region.Matches(event)) {
            mEvents.push_back(event);
            taken = true;
            break;
        }
    }
    if (consumed) *consumed = taken;
    return taken;
}

int32_t cInputRegistry::CountMatches(const cInputRegion& region) const {
    int32_t count = 0;
    for (const sInputEvent& event : mEvents) {
        if (region.Matches(event)) ++count;
    }
    return count;
}

bool cInputRegistry::GetLastMatch(const cInputRegion& region, int32_t* code, int32_t* x,
                                  int32_t* y) const {
    if (code) *code = 0;
    if (x) *x = 0;
    if (y) *y = 0;
    if (!IsMouseCode(region.mouseCode)) return true;
    for (auto it = mEvents.rbegin(); it != mEvents.rend(); ++it) {
        if (!region.Matches(*it)) continue;
        if (code) *code = it->code;
        if (x) *x = it->x;
        if (y) *y = it->y;
        break;
    }
    return true;
}

bool cInputRegistry::IsHeld(const cInputRegion& region) const {
    cISimHost* host = GetHost();
    if (!host) return false;
    bool states[kModifierCount];
    for (int i = 0; i < kModifierCount; ++i) states[i] = host->IsKeyDown(kModifierCodes[i]);
    // The mouse half also needs the cursor inside, so dragging off the region ends the hold with
    // the button still down.
    if (region.mouseCode != 0 && host->IsKeyDown(region.mouseCode) && IsCursorInside(region) &&
        TestsHold(region.mouseTests, states)) {
        return true;
    }
    return region.keyCode != 0 && host->IsKeyDown(region.keyCode) &&
           TestsHold(region.keyTests, states);
}

bool cInputRegistry::IsCursorInside(const cInputRegion& region) const {
    int32_t x = 0, y = 0;
    CursorPosition(&x, &y);
    return region.Contains(x, y);
}

void cRegionHolder::ReRegister(bool active) {
    // The old entry goes first, or it would stay registered with its id lost. The registry stores
    // a copy, so edits made through Region() reach it only with this call.
    Unregister();
    cInputRegistry* registry = cInputRegistry::Instance();
    if (active && registry) registry->Register(mRegion, &mRegionId);
}

void cRegionHolder::Unregister() {
    if (cInputRegistry* registry = cInputRegistry::Instance()) registry->Unregister(mRegionId);
    mRegionId = 0;
}
