#pragma once
// What the host lends the effects service to draw with: sprites laid into the frame's 3-D
// picture, depth-tested against it, and a colour laid over the whole picture. The host's
// QueryInterface answers IID_EffectsCanvas with it. Both are taken for the next drawn view only.
#include <cstdint>

#include "Include/Geometry.h"
#include "Include/sColour.h"

inline constexpr uint8_t kSpriteSquare = 0;
inline constexpr uint8_t kSpriteRound = 1;

struct sEffectSprite {
    sVector position;  // world units
    int32_t radius;    // world units
    sColour colour;    // alpha 255 opaque
    uint8_t shape;     // kSprite*
};

// Sprites beyond this many in one frame are dropped.
inline constexpr int32_t kCanvasMaxSprites = 4096;

class cIEffectsCanvas {
  public:
    virtual void DrawSprites(const sEffectSprite* sprites, int32_t count) = 0;
    // Alpha is the strength: 0 none, 255 the colour alone.
    virtual void SetTint(sColour colour) = 0;

  protected:
    ~cIEffectsCanvas() = default;
};
