#pragma once
// The canvas the host lends the effects service: it hands the sprites and the tint to the
// engine, which lays them into the next drawn view.
#include "Include/cIEffectsCanvas.h"

class cEffectsCanvas final : public cIEffectsCanvas {
  public:
    void DrawSprites(const sEffectSprite* sprites, int32_t count) override;
    void SetTint(sColour colour) override;
};

// The engine's drawing is one per process, and so is the canvas.
cEffectsCanvas* HostEffectsCanvas();
