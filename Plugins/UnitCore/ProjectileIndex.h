#pragma once
// The process-wide index of projectile types by sequence number, which a hit uses when only the
// projectile's type is known. Built from the host's "PROJECTILE" factory and built again whenever
// that factory's types change (by their names and numbers, not by where they live), so an index
// never outlives the records it names.
#include <cstdint>

#include "Plugins/UnitCore/UnitCoreApi.h"

class cISimHost;
class cOccupantData;

// Reads the projectile factory's types (each reads its file first) and rebuilds the index when
// their content changed since the last build. Nothing without a host or such a factory.
UNITCORE_API void ProjectileIndexRefresh(cISimHost* host);
// The projectile type of the sequence number (the file's number + 2000), or null.
UNITCORE_API cOccupantData* ProjectileIndexFind(cISimHost* host, int32_t sequence);
// Tests only: forgets the index.
UNITCORE_API void ProjectileIndexClear();
