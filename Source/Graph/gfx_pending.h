#pragma once
// Routines of the modules built on the graphics core that graphics start and mode changes call
// but that are not written yet: views and display lists, projection, the polygon pipeline,
// lighting, 2D drawing and the image loaders. Each is a no-op in gfx_pending.cpp. When a
// module lands, it declares its routine in its own header and removes the declaration here
// and the no-op there.
#include <cstdint>

// Modules already written whose routines graphics start calls.
#include "Source/Graph/draw2d.h"
#include "Source/Graph/image.h"
#include "Source/Graph/poly.h"
#include "Source/Graph/project.h"
#include "Source/Graph/view.h"
#include "Source/World/light.h"

