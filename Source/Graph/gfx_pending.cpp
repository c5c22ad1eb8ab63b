// No-op stand-ins for modules not written yet (see gfx_pending.h).
#include "Source/Graph/gfx_pending.h"
