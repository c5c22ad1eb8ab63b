#pragma once
// The state bits of an occupant (cIOccupant::GetStates). The owner of an occupant sets them; the
// other machines learn them from its update records, and the front end's roster reads the
// weapon-group, health, dead, hidden, undamageable, rejuvenated and out-of-play bits.
#include <cstdint>

#include "Include/sPilotRecord.h"  // the statistics columns occupants tally

inline constexpr uint32_t kOccFresh = 0x1;  // initial value; a full rejuvenation
inline constexpr uint32_t kOccDamaged = 0x2;
inline constexpr uint32_t kOccSelfDestroyed = 0x4;
inline constexpr uint32_t kOccDead = 0x8;
inline constexpr uint32_t kOccFiring = 0x10;
inline constexpr uint32_t kOccHidden = 0x20;
inline constexpr uint32_t kOccUndamageable = 0x40;
inline constexpr uint32_t kOccHitGround = 0x80;
inline constexpr uint32_t kOccHitOccupant = 0x100;
inline constexpr uint32_t kOccInZone = 0x200;
inline constexpr uint32_t kOccCollisionPending = 0x400;
inline constexpr uint32_t kOccOnFire = 0x800;
inline constexpr uint32_t kOccExploding = 0x1000;
inline constexpr uint32_t kOccSmouldering = 0x2000;
inline constexpr uint32_t kOccRejuvenated = 0x4000;
inline constexpr uint32_t kOccOutOfPlay = 0x10000;
inline constexpr uint32_t kOccWeaponGroup0 = 0x20000;  // group n: kOccWeaponGroup0 << n, n < 4
inline constexpr uint32_t kOccChild = 0x200000;
inline constexpr uint32_t kOccPlayer = 0x800000;
inline constexpr uint32_t kOccHealthLow = 0x1000000;   // below 33 %
inline constexpr uint32_t kOccHealthMid = 0x2000000;   // 33 % to below 67 %
inline constexpr uint32_t kOccHealthHigh = 0x4000000;  // 67 % or more
inline constexpr uint32_t kOccHealthBands = kOccHealthLow | kOccHealthMid | kOccHealthHigh;
inline constexpr uint32_t kOccHardCrash = 0x10000000;
inline constexpr uint32_t kOccOnWater = 0x20000000;
// The aircraft's own bits that the shape drawing also reads: both set count as "own".
inline constexpr uint32_t kOccAircraftOwnA = 0x40000000;
inline constexpr uint32_t kOccAircraftOwnB = 0x80000000;

inline constexpr uint32_t kOccInitialStates = kOccHealthHigh | kOccFresh;
