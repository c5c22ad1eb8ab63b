#pragma once
// cNetObject: one network-object record in memory, the 128-byte header followed by the
// object's custom data in one buffer. The setters keep the header's presence flags right; the
// net id, owner, factory GUIDs and custom-data length are read and written in the header
// directly. UnitCore fills one per occupant, the networkers send and rebuild them, the world
// registry creates occupants from them and MatchServer keeps one per object.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "Include/Geometry.h"
#include "Include/sNetObjectHeader.h"

class cNetObject {
  public:
    // Header zeroed, no custom data, capacity 0.
    cNetObject();
    // Room for capacity bytes of custom data (at most kMaxCustomDataBytes), all zero.
    explicit cNetObject(uint32_t capacity);
    // A copy of a header-and-data block (the creation record as it travels): null when the
    // block is shorter than a header or than the custom data its header announces, or
    // announces more than kMaxCustomDataBytes. The capacity is the custom-data length; the
    // type name is forced to end in a zero.
    static std::unique_ptr<cNetObject> FromBlock(std::span<const uint8_t> block);

    sNetObjectHeader& Header() { return *reinterpret_cast<sNetObjectHeader*>(mBuffer.data()); }
    const sNetObjectHeader& Header() const {
        return *reinterpret_cast<const sNetObjectHeader*>(mBuffer.data());
    }
    uint32_t Capacity() const { return mCapacity; }

    // At most 15 characters; a null text changes nothing.
    void SetTypeName(const char* name);
    std::string_view TypeName() const;

    void SetPosition(int32_t x, int32_t y, int32_t z);
    void SetVelocity(int32_t x, int32_t y, int32_t z);
    void SetAngularVelocity(int32_t x, int32_t y, int32_t z);
    void SetRotation(int32_t pitch, int32_t heading, int32_t roll);
    void SetRadius(int32_t radius);
    void SetParentID(uint32_t parentId);
    void SetExpiration(uint32_t expiration);
    void SetStates(uint32_t states);
    // Copies the data behind the header, growing the buffer when it exceeds the capacity; sets
    // the length and kNetFlagCustomData. False (nothing changed) for more than
    // kMaxCustomDataBytes or a length without data.
    bool SetCustomData(uint32_t length, const uint8_t* data);

    // Each vector getter copies the vector out when its flag is set; otherwise it answers
    // false and sets the first two components to -1, leaving the third as it was.
    bool GetPosition(sVector* out) const;
    bool GetVelocity(sVector* out) const;
    bool GetAngularVelocity(sVector* out) const;
    bool GetRotation(sAspect* out) const;
    // Each value getter gives the value when its flag is set, otherwise 0 and false.
    bool GetRadius(int32_t* out) const;
    bool GetParentID(uint32_t* out) const;
    bool GetExpiration(uint32_t* out) const;
    bool GetStates(uint32_t* out) const;

    uint32_t GetCustomDataLength() const { return Header().customLength; }
    // Copies GetCustomDataLength() bytes to dest when the custom data is present; false when
    // it is absent or the header's length was set beyond the capacity.
    bool GetCustomData(uint8_t* dest) const;
    bool HasCustomData() const { return (Header().flags & kNetFlagCustomData) != 0; }
    // The custom data as it stands (empty when the header's length exceeds the capacity).
    std::span<const uint8_t> CustomDataView() const;
    // Header and custom data as one block, as kObjectCreate carries it; empty when the
    // header's length was set beyond the capacity.
    std::span<const uint8_t> Block() const;

  private:
    void Resize(uint32_t capacity);

    // The header, capacity bytes of custom data and one spare byte.
    std::vector<uint8_t> mBuffer;
    uint32_t mCapacity = 0;
};
