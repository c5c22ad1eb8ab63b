#pragma once
// Input regions: what an element listens to (a mouse button over a rectangle, a key, each with
// modifier tests), and the registry that records each offered input for the first registered
// region it hits. Codes are virtual-key codes: 1, 2 and 4 the mouse buttons, 16, 17 and 18
// Shift, Ctrl and Alt, letters their upper-case characters.
#include <cstdint>
#include <list>
#include <map>

#include "Plugins/FrontEnd/Kit/Singleton.h"

struct sInputEvent {
    int32_t code = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    int32_t x = 0;
    int32_t y = 0;
};

struct sModifierTest {
    bool test = false;
    bool required = false;
};

enum eModifier { kShift = 0, kCtrl = 1, kAlt = 2, kModifierCount = 3 };

struct cInputRegion {
    int32_t mouseCode = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
    sModifierTest mouseTests[kModifierCount];
    int32_t keyCode = 0;
    sModifierTest keyTests[kModifierCount];

    // A mouse-code match never falls back to the key code.
    bool Matches(const sInputEvent& event) const;
    bool Contains(int32_t px, int32_t py) const;
};

class cInputRegistry : public cSingleton<cInputRegistry> {
  public:
    bool Register(const cInputRegion& region, int32_t* id);   // *id 0 on failure
    bool Unregister(int32_t id);                              // id 0 does nothing
    bool Dispatch(const sInputEvent& event, bool* consumed);  // returns *consumed
    void ClearEvents() { mEvents.clear(); }
    int32_t CountMatches(const cInputRegion& region) const;
    // Code and position of the last recorded event matching a mouse region; zeros otherwise.
    bool GetLastMatch(const cInputRegion& region, int32_t* code, int32_t* x, int32_t* y) const;
    bool IsHeld(const cInputRegion& region) const;  // from the host's current key states
    bool IsCursorInside(const cInputRegion& region) const;

    int32_t RegionCount() const { return int32_t(mRegions.size()); }
    int32_t EventCount() const { return int32_t(mEvents.size()); }

  private:
    friend class cSingleton<cInputRegistry>;
    cInputRegistry() = default;

    std::list<sInputEvent> mEvents;
    std::map<int32_t, cInputRegion> mRegions;
    int32_t mNextId = 1;
};

// The cursor position as the host gives it, each coordinate its low 16 bits taken as signed,
// so a cursor left of or above the window is negative.
void CursorPosition(int32_t* x, int32_t* y);

// A region registered while its element is active: the hot-spots and the push buttons.
class cRegionHolder {
  public:
    ~cRegionHolder() { Unregister(); }
    void ReRegister(bool active);  // unregisters; registers again while active
    void Unregister();
    cInputRegion& Region() { return mRegion; }
    const cInputRegion& Region() const { return mRegion; }
    int32_t RegionId() const { return mRegionId; }

  private:
    cInputRegion mRegion;
    int32_t mRegionId = 0;
};
