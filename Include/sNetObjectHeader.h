#pragma once
// The 128-byte header of a network-object record; the object's custom data follows it.
// Sent raw at offset 16 of kObjectCreate, kept by MatchServer for every object and read by
// the world registry when it creates occupants from the network.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "Include/Geometry.h"
#include "Include/Guid.h"

static_assert(std::endian::native == std::endian::little,
              "wire records are copied byte for byte: little-endian hosts only");

// Presence flags (sNetObjectHeader::flags): which optional fields the record carries.
inline constexpr uint32_t kNetFlagPosition = 0x1;
inline constexpr uint32_t kNetFlagVelocity = 0x2;
inline constexpr uint32_t kNetFlagAngularVelocity = 0x4;
inline constexpr uint32_t kNetFlagRotation = 0x8;
inline constexpr uint32_t kNetFlagRadius = 0x10;
inline constexpr uint32_t kNetFlagExpiration = 0x20;
inline constexpr uint32_t kNetFlagStates = 0x40;
inline constexpr uint32_t kNetFlagCustomData = 0x80;
inline constexpr uint32_t kNetFlagParentId = 0x100;
inline constexpr uint32_t kNetFlagsAll = 0x1FF;

inline constexpr size_t kNetObjectTypeNameBytes = 16;  // 15 characters and a zero
// No custom data longer than this is accepted from anywhere: it is also the capacity of the
// networker's reusable object for received updates.
inline constexpr uint32_t kMaxCustomDataBytes = 65536;

#pragma pack(push, 1)
struct sNetObjectHeader {
    uint32_t netId;
    uint32_t ownerId;    // the sender writes its own player id before sending a creation
    uint32_t flags;      // kNetFlag... bits; other bits 0
    GUID factoryFirst;   // factory tried first when the receiver creates the occupant
    GUID factorySecond;  // tried second
    char typeName[kNetObjectTypeNameBytes];  // zero-terminated
    sVector position;                        // kNetFlagPosition
    sVector velocity;                        // kNetFlagVelocity
    sVector angularVelocity;  // per second; a creation record carries the acceleration here
    sAspect rotation;         // kNetFlagRotation
    uint32_t states;          // occupant state flags; kNetFlagStates
    int32_t radius;           // world units; kNetFlagRadius
    uint32_t parentId;        // kNetFlagParentId
    uint32_t expiration;      // kNetFlagExpiration
    uint32_t customLength;    // bytes of custom data behind the header
};
#pragma pack(pop)

inline constexpr size_t kNetObjectHeaderBytes = 128;
static_assert(sizeof(sNetObjectHeader) == kNetObjectHeaderBytes);
static_assert(offsetof(sNetObjectHeader, netId) == 0);
static_assert(offsetof(sNetObjectHeader, ownerId) == 4);
static_assert(offsetof(sNetObjectHeader, flags) == 8);
static_assert(offsetof(sNetObjectHeader, factoryFirst) == 12);
static_assert(offsetof(sNetObjectHeader, factorySecond) == 28);
static_assert(offsetof(sNetObjectHeader, typeName) == 44);
static_assert(offsetof(sNetObjectHeader, position) == 60);
static_assert(offsetof(sNetObjectHeader, velocity) == 72);
static_assert(offsetof(sNetObjectHeader, angularVelocity) == 84);
static_assert(offsetof(sNetObjectHeader, rotation) == 96);
static_assert(offsetof(sNetObjectHeader, states) == 108);
static_assert(offsetof(sNetObjectHeader, radius) == 112);
static_assert(offsetof(sNetObjectHeader, parentId) == 116);
static_assert(offsetof(sNetObjectHeader, expiration) == 120);
static_assert(offsetof(sNetObjectHeader, customLength) == 124);
