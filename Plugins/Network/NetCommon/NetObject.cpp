/*
 * Keeps one network object in a single buffer: the fixed header, then room for mCapacity bytes of
 * custom data, then one spare byte. An object starts empty or is rebuilt from a received block,
 * and Block gives the same layout back. Setters store a header field and raise its bit in flags;
 * the matching getters go by that bit, not by the stored value. The header's customLength counts
 * the data bytes in use and must not exceed mCapacity, which the readers check first. Views point
 * into the buffer, so growing it in SetCustomData invalidates them.
 */
#include "Plugins/Network/NetCommon/NetObject.h"

#include <algorithm>
#include <cstring>

cNetObject::cNetObject() {
    Resize(0);
}

cNetObject::cNetObject(uint32_t capacity) {
    // A larger request is cut to the limit without notice.
    Resize(std::min(capacity, kMaxCustomDataBytes));
}

// The vector zeroes the bytes it adds, so a new object has no flags raised and a customLength of
// 0.
void cNetObject::Resize(uint32_t capacity) {
    mBuffer.resize(kNetObjectHeaderBytes + size_t(capacity) + 1);
    mCapacity = capacity;
}

std::unique_ptr<cNetObject> cNetObject::FromBlock(std::span<const uint8_t> block) {
    if (block.size() < kNetObjectHeaderBytes) return nullptr;
    sNetObjectHeader header;
    std::memcpy(&header, block.data(), kNetObjectHeaderBytes);
    uint32_t length = header.customLength;
    // Subtracting cannot wrap, since the block is known to hold a header. With two bytes behind
    // the header, a customLength of 3 is refused and 2 is accepted.
    if (length > kMaxCustomDataBytes || length > block.size() - kNetObjectHeaderBytes)
        return nullptr;
    auto object = std::make_unique<cNetObject>(length);
    // Bytes beyond the counted data are dropped, and the flags stay as received.
    std::memcpy(object->mBuffer.data(), block.data(), kNetObjectHeaderBytes + length);
    // The received name may fill its field without a zero, so the last byte is forced to one.
    object->Header().typeName[kNetObjectTypeNameBytes - 1] = 0;
    return object;
}

void cNetObject::SetTypeName(const char* name) {
    if (!name) return;
    char* field = Header().typeName;
    // Clearing the whole field first leaves no tail of a longer old name and ends the new one,
    // which is cut to leave a zero.
    std::memset(field, 0, kNetObjectTypeNameBytes);
    size_t length = strnlen(name, kNetObjectTypeNameBytes - 1);
    std::memcpy(field, name, length);
}

std::string_view cNetObject::TypeName() const {
    const char* field = Header().typeName;
    return std::string_view(field, strnlen(field, kNetObjectTypeNameBytes));
}

// Like the setters below, this raises the flag even for zero values; none of them lowers it again.
void cNetObject::SetPosition(int32_t x, int32_t y, int32_t z) {
    Header().position = {x, y, z};
    Header().flags |= kNetFlagPosition;
}

void cNetObject::SetVelocity(int32_t x, int32_t y, int32_t z) {
    Header().velocity = {x, y, z};
    Header().flags |= kNetFlagVelocity;
}

void cNetObject::SetAngularVelocity(int32_t x, int32_t y, int32_t z) {
    Header().angularVelocity = {x, y, z};
    Header().flags |= kNetFlagAngularVelocity;
}

void cNetObject::SetRotation(int32_t pitch, int32_t heading, int32_t roll) {
    Header().rotation = {pitch, heading, roll};
    Header().flags |= kNetFlagRotation;
}

void cNetObject::SetRadius(int32_t radius) {
    Header().radius = radius;
    Header().flags |= kNetFlagRadius;
}

void cNetObject::SetParentID(uint32_t parentId) {
    Header().parentId = parentId;
    Header().flags |= kNetFlagParentId;
}

void cNetObject::SetExpiration(uint32_t expiration) {
    Header().expiration = expiration;
    Header().flags |= kNetFlagExpiration;
}

void cNetObject::SetStates(uint32_t states) {
    Header().states = states;
    Header().flags |= kNetFlagStates;
}

bool cNetObject::SetCustomData(uint32_t length, const uint8_t* data) {
    // Null data is fine with length 0, which marks the custom data as present but empty.
    if (length > kMaxCustomDataBytes || (length > 0 && !data)) return false;
    if (length > mCapacity) {
        // A new buffer takes the header and the old data; the source stays valid until the
        // copy is made, even if it lies in the old buffer.
        std::vector<uint8_t> grown(kNetObjectHeaderBytes + size_t(length) + 1);
        std::memcpy(grown.data(), mBuffer.data(), kNetObjectHeaderBytes + size_t(mCapacity));
        std::memcpy(grown.data() + kNetObjectHeaderBytes, data, length);
        mBuffer.swap(grown);
        mCapacity = length;
    } else if (length) {
        // The source may overlap this buffer, hence memmove. Capacity stays as it was when the
        // data gets shorter.
        std::memmove(mBuffer.data() + kNetObjectHeaderBytes, data, length);
    }
    Header().customLength = length;
    Header().flags |= kNetFlagCustomData;
    return true;
}

namespace {

// Callers have long relied on the first two components marking an absent vector.
bool GetVector(const sNetObjectHeader& h, uint32_t flag, const sVector& field, sVector* out) {
    if (h.flags & flag) {
        *out = field;
        return true;
    }
    // z keeps the caller's value. A present vector may also hold -1, so only the return value
    // tells absence.
    out->x = -1;
    out->y = -1;
    return false;
}

bool GetAspect(const sNetObjectHeader& h, uint32_t flag, const sAspect& field, sAspect* out) {
    if (h.flags & flag) {
        *out = field;
        return true;
    }
    out->pitch = -1;
    out->heading = -1;
    return false;
}

// Unlike the vectors, an absent value reads as 0.
template <class T>
bool GetValue(const sNetObjectHeader& h, uint32_t flag, T field, T* out) {
    bool present = (h.flags & flag) != 0;
    *out = present ? field : T(0);
    return present;
}

}  // namespace

bool cNetObject::GetPosition(sVector* out) const {
    return GetVector(Header(), kNetFlagPosition, sVector(Header().position), out);
}
bool cNetObject::GetVelocity(sVector* out) const {
    return GetVector(Header(), kNetFlagVelocity, sVector(Header().velocity), out);
}
bool cNetObject::GetAngularVelocity(sVector* out) const {
    return GetVector(Header(), kNetFlagAngularVelocity, sVector(Header().angularVelocity), out);
}
bool cNetObject::GetRotation(sAspect* out) const {
    return GetAspect(Header(), kNetFlagRotation, sAspect(Header().rotation), out);
}
bool cNetObject::GetRadius(int32_t* out) const {
    return GetValue(Header(), kNetFlagRadius, int32_t(Header().radius), out);
}
bool cNetObject::GetParentID(uint32_t* out) const {
    return GetValue(Header(), kNetFlagParentId, uint32_t(Header().parentId), out);
}
bool cNetObject::GetExpiration(uint32_t* out) const {
    return GetValue(Header(), kNetFlagExpiration, uint32_t(Header().expiration), out);
}
bool cNetObject::GetStates(uint32_t* out) const {
    return GetValue(Header(), kNetFlagStates, uint32_t(Header().states), out);
}

// dest needs room for customLength bytes; with empty data it is left untouched and the result is
// still true.
bool cNetObject::GetCustomData(uint8_t* dest) const {
    if (!HasCustomData() || Header().customLength > mCapacity) return false;
    if (Header().customLength) {
        std::memcpy(dest, mBuffer.data() + kNetObjectHeaderBytes, Header().customLength);
    }
    return true;
}

// Goes by customLength alone and does not look at the custom data flag.
std::span<const uint8_t> cNetObject::CustomDataView() const {
    uint32_t length = Header().customLength;
    if (length > mCapacity) return {};
    return {mBuffer.data() + kNetObjectHeaderBytes, length};
}

std::span<const uint8_t> cNetObject::Block() const {
    uint32_t length = Header().customLength;
    if (length > mCapacity) return {};
    return {mBuffer.data(), kNetObjectHeaderBytes + length};
}
