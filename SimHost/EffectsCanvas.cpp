/*
 * Stateless adapter that passes canvas calls straight to the engine's effect functions.
 */
#include "SimHost/EffectsCanvas.h"

#include "Source/World/effect_draw.h"

void cEffectsCanvas::DrawSprites(const sEffectSprite* sprites, int32_t count) {
    effect_queue_sprites(sprites, count);
}

void cEffectsCanvas::SetTint(sColour colour) {
    effect_set_tint(colour);
}

cEffectsCanvas* HostEffectsCanvas() {
    // Made on the first call; callers must not delete it.
    static cEffectsCanvas canvas;
    return &canvas;
}
