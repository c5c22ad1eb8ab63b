#pragma once
// The cockpit overlay: the 2-D layer the player's own aircraft draws over the 3-D view once a
// drawn frame (status bar, scoreboard, gunsight, labels, target marker and arrows, damage,
// trim, warnings and count-downs). Everything goes through the host's drawing operations, in
// screen pixels with y downwards, laid out anew from the screen size on every pass.
#include <cstdint>

#include "Include/Geometry.h"
#include "Include/sColour.h"

class cAircraftOccupant;
class cISimHost;
class cIOccupant;

inline constexpr int kOverlayImages = 3;  // the top bar, the digit rollers, the target image

class cCockpitOverlay {
  public:
    explicit cCockpitOverlay(cAircraftOccupant* aircraft);
    void Draw();  // one whole pass

    // The overlay's steps, in the order a pass runs them.
    void Blackout();
    void StatusBar();
    void Scoreboard();
    void Brakes();
    void Gunsight();
    void Labels();
    void FrameRate();
    void Loadout();
    void TargetMarker();
    void MarkedArrows();
    void Damage();
    void Trim();
    void RemainingTargets();
    void Warnings();
    void CountDowns();
    void Extraction();

  private:
    void LoadImages();
    void Digits(int32_t value, int32_t count, int32_t unitsX);
    void Indicator(int32_t column, int32_t offset, int32_t x);
    void Text(const char* text, int32_t x, int32_t y, sColour colour);
    // Points the figure (segments of 4 ints, tip at the origin along +x) from the screen centre
    // towards the world position; nothing when it lies within the view's forward cone.
    void DirectionArrow(const sVector& target, int32_t margin, const int32_t* figure,
                        int32_t segments, sColour colour);

    cAircraftOccupant* mA;
    cISimHost* mHost;
    int32_t mW = 0;
    int32_t mH = 0;
    int32_t mX0 = 0;
    int32_t mCursorX = 0;  // the text cursor of the elements that stack lines
    int32_t mCursorY = 0;
};

// The chat line every 20 s while the host reports the cheat mode.
void AnnounceCheat(cAircraftOccupant* aircraft);
