#pragma once
// Engine modules that the start-up calls but that do not exist yet. Each entry here goes (with
// its line in pending_modules.cpp) when its module lands; the callers then include that
// module's header instead.

void pending_world_setup();  // world object classes: tables
void pending_world_start();  // world object classes: the base classes
