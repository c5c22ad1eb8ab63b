#pragma once
// The occupant plug-ins link this library by name: what they use carries UNITCORE_API, and
// everything else stays hidden inside it.
#define UNITCORE_API __attribute__((visibility("default")))
