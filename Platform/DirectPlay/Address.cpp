/*
 * Packs typed elements into one flat byte block and splits such a block again. Both directions
 * walk the same head of type and size, then the data, so the two loops must change together.
 */
#include <cstring>

#include "Include/sByteReader.h"
#include "Include/sByteWriter.h"
#include "Platform/DirectPlay.h"

namespace {
constexpr uint32_t kElementHeadBytes = 20;  // the type and the size
constexpr uint32_t kMaxAddressBytes = 4096;
}  // namespace

int32_t DpCreateCompoundAddress(const sDpAddressElement* elements, uint32_t count, void* buffer,
                                uint32_t* size) {
    if (!size || (count && !elements)) return kDpErrInvalidParams;
    // 64 bits wide, so an element size near 4 GiB cannot wrap the sum to below the limit.
    uint64_t need = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (elements[i].size && !elements[i].data) return kDpErrInvalidParams;
        need += kElementHeadBytes + uint64_t(elements[i].size);
    }
    if (need > kMaxAddressBytes) return kDpErrInvalidParams;
    // A 16-byte provider GUID and a 4-byte port need (20 + 16) + (20 + 4) = 60 bytes.
    if (!buffer || *size < need) {
        *size = uint32_t(need);
        return kDpErrBufferTooSmall;
    }
    sByteWriter w(static_cast<uint8_t*>(buffer), *size);
    for (uint32_t i = 0; i < count; ++i) {
        const GUID& t = elements[i].type;
        w.U32(t.Data1);
        w.U16(t.Data2);
        w.U16(t.Data3);
        w.Bytes(t.Data4, 8);
        w.U32(elements[i].size);
        if (elements[i].size) w.Bytes(elements[i].data, elements[i].size);
    }
    *size = uint32_t(need);
    return w.Ok() ? kDpOk : kDpErrGeneric;
}

bool DpReadCompoundAddress(std::span<const uint8_t> address, std::vector<sDpAddressElement>* out) {
    out->clear();
    sByteReader r(address);
    while (r.Ok() && r.Left() > 0) {
        sDpAddressElement e{};
        e.type.Data1 = r.U32();
        e.type.Data2 = r.U16();
        e.type.Data3 = r.U16();
        r.Copy(e.type.Data4, 8);
        e.size = r.U32();
        if (e.size > r.Left()) r.Fail();
        // Points into address, so those bytes must outlive the elements.
        e.data = r.Here();
        r.Skip(e.size);
        if (r.Ok()) out->push_back(e);
    }
    // One bad element discards the good ones before it; an empty address succeeds with none.
    if (!r.Ok()) out->clear();
    return r.Ok();
}
