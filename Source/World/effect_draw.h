#pragma once
// The effects' sprites and the screen tint, laid into the 3-D picture at the end of the view's
// drawing: sprites far to near, depth-tested against the scene, then the tint over the whole
// viewport. Both are queued for the next drawn view and forgotten after it.
#include <cstdint>

#include "Include/cIEffectsCanvas.h"

// Adds sprites for the next view; those past kCanvasMaxSprites in one frame are dropped.
void effect_queue_sprites(const sEffectSprite* sprites, int32_t count);
void effect_set_tint(sColour colour);  // alpha 0: none
int32_t effect_queued_count();
// Draws and empties the queue; called inside the view's drawing, with the view's matrices.
void effect_draw_queued();
void effect_reset_for_tests();
