// No-op stand-ins for engine modules still to come (see pending_modules.h).
#include "Source/Core/pending_modules.h"

void pending_shape_setup(const char*) {}
