// PackObject and UnpackObject: the tagged form of a network-object record.
#include <cstring>
#include <iterator>

#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/Network/NetCommon/Packer.h"

namespace {

constexpr uint8_t kTagEnd = 0;
constexpr uint8_t kTagCustomData = 9;

// The fixed-size fields in the order they are written: 7 and 8 come before 6.
struct sObjectField {
    uint8_t tag;
    uint32_t flag;
    size_t offset;
    size_t bytes;
};
constexpr sObjectField kObjectFields[] = {
    {1, kNetFlagPosition, offsetof(sNetObjectHeader, position), 12},
    {2, kNetFlagVelocity, offsetof(sNetObjectHeader, velocity), 12},
    {3, kNetFlagAngularVelocity, offsetof(sNetObjectHeader, angularVelocity), 12},
    {4, kNetFlagRotation, offsetof(sNetObjectHeader, rotation), 12},
    {5, kNetFlagRadius, offsetof(sNetObjectHeader, radius), 4},
    {7, kNetFlagParentId, offsetof(sNetObjectHeader, parentId), 4},
    {8, kNetFlagStates, offsetof(sNetObjectHeader, states), 4},
    {6, kNetFlagExpiration, offsetof(sNetObjectHeader, expiration), 4},
};
static_assert(std::size(kObjectFields) == 8);
static_assert(sizeof(sVector) == 12 && sizeof(sAspect) == 12);

const sObjectField* FieldOfTag(uint8_t tag) {
    for (const sObjectField& f : kObjectFields)
        if (f.tag == tag) return &f;
    return nullptr;
}

// False when the custom data is to be written but the header claims more than the object has.
bool CanPack(const cNetObject& object, uint32_t mask) {
    uint32_t fields = mask & object.Header().flags;
    return !(fields & kNetFlagCustomData) || object.GetCustomDataLength() <= object.Capacity();
}

}  // namespace

void PackObjectTo(sByteWriter& w, const cNetObject& object, uint32_t mask) {
    if (!CanPack(object, mask)) {
        w.Fail();
        return;
    }
    const sNetObjectHeader& h = object.Header();
    uint32_t fields = mask & h.flags;
    bool custom = (fields & kNetFlagCustomData) != 0;
    w.U32(custom ? h.customLength : 0);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&h);
    for (const sObjectField& f : kObjectFields) {
        if (!(fields & f.flag)) continue;
        w.U8(f.tag);
        w.Bytes(bytes + f.offset, f.bytes);  // the header is little-endian, like the wire
    }
    if (custom) {
        w.U8(kTagCustomData);
        std::span<const uint8_t> data = object.CustomDataView();
        w.Bytes(data.data(), data.size());
    }
    w.U8(kTagEnd);
}

size_t PackedObjectSize(const cNetObject& object, uint32_t mask) {
    if (!CanPack(object, mask)) return 0;
    sByteWriter w = sByteWriter::Measuring();
    PackObjectTo(w, object, mask);
    return w.Size();
}

bool PackObject(const cNetObject* object, uint8_t* buffer, size_t* size, uint32_t mask) {
    if (!object || !buffer || !size) return false;
    size_t capacity = *size;
    *size = PackedObjectSize(*object, mask);
    if (*size == 0 || *size > capacity) return false;
    sByteWriter w(buffer, capacity);
    PackObjectTo(w, *object, mask);
    return w.Ok();
}

bool UnpackObject(const uint8_t* packed, size_t length, cNetObject* object,
                  uint32_t* customLength) {
    if (!packed || !object) return false;
    sByteReader r(packed, length);
    uint32_t custom = r.U32();
    if (!r.Ok()) return false;
    if (customLength) *customLength = custom;
    // The custom data comes after the length, so it can never be longer than what follows.
    if (custom > kMaxCustomDataBytes || custom > r.Left()) return false;
    uint8_t* header = reinterpret_cast<uint8_t*>(&object->Header());
    // Every pass takes at least the tag byte, so the walk ends with the input.
    for (;;) {
        uint8_t tag = r.U8();
        if (!r.Ok()) return false;
        if (tag == kTagEnd) return true;
        if (tag == kTagCustomData) {
            std::span<const uint8_t> data = r.Bytes(custom);
            if (!r.Ok() || !object->SetCustomData(custom, data.data())) return false;
            header = reinterpret_cast<uint8_t*>(&object->Header());  // the buffer may have moved
            continue;
        }
        const sObjectField* f = FieldOfTag(tag);
        if (!f) return false;
        std::span<const uint8_t> value = r.Bytes(f->bytes);
        if (!r.Ok()) return false;
        std::memcpy(header + f->offset, value.data(), f->bytes);
        object->Header().flags |= f->flag;
    }
}
