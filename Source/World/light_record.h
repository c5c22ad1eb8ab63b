#pragma once
// The lighting record as the lighting's own files write it; every other module reads
// light_state.
#include "Source/World/light.h"

extern sLight_state light_record;
