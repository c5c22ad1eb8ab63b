#pragma once
// Engine modules that the start-up calls but that do not exist yet. Each entry here goes (with
// its line in pending_modules.cpp) when its module lands; the callers then include that
// module's header instead.

void pending_shape_setup(const char* folder);
