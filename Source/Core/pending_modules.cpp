// No-op stand-ins for engine modules still to come (see pending_modules.h).
#include "Source/Core/pending_modules.h"

void pending_world_setup() {}
void pending_world_start() {}
