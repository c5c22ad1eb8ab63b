#pragma once
// A guarded table: a cGuard and an ordered table (ascending keys). The table may be touched
// only by the thread that holds the guard.
#include <map>

#include "MatchServer/Core/Guard.h"

template <class Key, class Value>
class cGuardedMap {
  public:
    cGuardedMap() = default;
    virtual ~cGuardedMap() = default;
    cGuardedMap(const cGuardedMap&) = delete;
    cGuardedMap& operator=(const cGuardedMap&) = delete;

    cGuard& Guard() { return mGuard; }
    std::map<Key, Value>& Table() { return mTable; }  // only while Guard() is held

  private:
    cGuard mGuard;
    std::map<Key, Value> mTable;
};
