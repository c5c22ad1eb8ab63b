// PackPlayer, UnpackPlayer, ComparePlayers and GetPackedPlayerID: the packed form of the pilot
// record.
#include <algorithm>
#include <cstring>

#include "Plugins/Network/NetCommon/Packer.h"

namespace {

// These numbers are the wire format, shared by PackPlayerTo and WalkPacked, so renumbering one
// breaks every peer that still uses the old value. kTagBlob is also the upper bound in WalkPacked:
// a tag added above it ends the record until that test is moved.
enum : uint8_t {
    kTagEnd = 0,
    kTagMain = 1,
    kTagValueB = 2,
    kTagOccupant = 3,
    kTagValuesDE = 4,
    kTagOrders = 5,
    kTagStats0 = 6,  // 6, 7, 8: the three statistics tables
    kTagSecondText = 9,
    kTagBlob = 10,
};

constexpr size_t kSparseEntryBytes = 5;  // u8 index, i32 value
// One byte of the field is kept back for the closing zero.
constexpr size_t kTextChars = kPilotTextBytes - 1;

int32_t Stat(const sPilotRecord* r, int table, int index) {
    return r->stats[table][index];
}

// The bounded length keeps a field without a zero from being read past its end. No zero is sent:
// "Alpha" takes 7 bytes, two for the length and five for the characters.
void WriteText(sByteWriter& w, const char* field) {
    size_t length = strnlen(field, kTextChars);
    w.U16(uint16_t(length));
    w.Bytes(field, length);
}

// The count precedes the entries, so the table is walked twice. With only entries 3 and 40 set,
// the list takes 4 + 2 * 5 = 14 bytes instead of 256 for the whole table. A table of zeros still
// sends its count of 0, which makes the receiver clear its own.
void WriteSparse(sByteWriter& w, const sPilotRecord* r, int table) {
    uint32_t count = 0;
    for (int i = 0; i < kPilotStatEntries; ++i)
        if (Stat(r, table, i) != 0) ++count;
    w.U32(count);
    for (int i = 0; i < kPilotStatEntries; ++i) {
        if (Stat(r, table, i) == 0) continue;
        w.U8(uint8_t(i));
        w.I32(Stat(r, table, i));
    }
}

// A text as it travels: keep at most 63 characters and a zero, skip the rest.
void ReadText(sByteReader& r, char* field, bool apply) {
    uint16_t length = r.U16();
    // The full announced length is consumed even when the text is cut, so the next field is read
    // from the right place. Of 100 characters, 63 are kept and 100 are passed over.
    std::string_view chars = r.Chars(length);
    if (!apply || !r.Ok()) return;
    size_t kept = std::min(chars.size(), kTextChars);
    // Clearing the whole field supplies the closing zero and wipes the tail of a longer earlier
    // text.
    std::memset(field, 0, kPilotTextBytes);
    std::memcpy(field, chars.data(), kept);
}

// One walk over a packed record. The first pass only checks (apply false); the second, run
// only when the first found the record sound, applies it, so a bad record changes nothing.
bool WalkPacked(sByteReader& r, sPilotRecord* rec, size_t recordCapacity, bool apply) {
    // Both passes do the same reads, and only the stores depend on apply. A new field must keep to
    // this, or the second pass would take a path the first has not checked.
    uint32_t playerId = r.U32();
    if (!r.Ok()) return false;
    if (apply) rec->playerId = playerId;
    // Every pass takes at least the tag byte, so the walk ends with the input.
    for (;;) {
        uint8_t tag = r.U8();
        if (!r.Ok()) return false;
        // An unknown tag gives no length to skip by, so the walk cannot go past it. It ends the
        // record as a success, and the groups before it count.
        if (tag == kTagEnd || tag > kTagBlob) return true;
        switch (tag) {
            case kTagMain: {
                ReadText(r, rec->name, apply);
                // The group is read into locals and stored only when all of it was there, so it is
                // never half applied.
                uint32_t valueA = r.U32();
                uint8_t byteC = r.U8();
                uint8_t slot = r.U8();
                uint8_t side = r.U8();
                uint32_t state = r.U32();
                if (apply && r.Ok()) {
                    rec->valueA = valueA;
                    rec->byteC = byteC;
                    rec->flightSlot = slot;
                    rec->sideCode = side;
                    rec->pilotState = state;
                }
                break;
            }
            case kTagValueB: {
                uint32_t v = r.U32();
                if (apply && r.Ok()) rec->valueB = v;
                break;
            }
            case kTagOccupant: {
                uint32_t v = r.U32();
                if (apply && r.Ok()) rec->occupantNetId = v;
                break;
            }
            case kTagValuesDE: {
                uint32_t d = r.U32();
                uint32_t e = r.U32();
                if (apply && r.Ok()) {
                    rec->valueD = d;
                    rec->valueE = e;
                }
                break;
            }
            case kTagOrders: {
                uint32_t state = r.U32();
                int32_t pending[kPilotOrderWords];
                int32_t accepted[kPilotOrderWords];
                // All pending words come first, then all accepted ones, in the order PackPlayerTo
                // writes them.
                for (int32_t& v : pending) v = r.I32();
                for (int32_t& v : accepted) v = r.I32();
                if (apply && r.Ok()) {
                    rec->orderState = state;
                    for (int i = 0; i < kPilotOrderWords; ++i) {
                        rec->pendingOrders[i] = pending[i];
                        rec->acceptedOrders[i] = accepted[i];
                    }
                }
                break;
            }
            case kTagStats0:
            case kTagStats0 + 1:
            case kTagStats0 + 2: {
                int table = tag - kTagStats0;
                uint32_t count = r.U32();
                // Bounds the loop before it starts: with 20 bytes left, 4 entries are possible and
                // a count of 5 is refused. Dividing the rest avoids a product that could overflow.
                // The count may exceed the table size, as an index can repeat; the last value then
                // wins.
                if (!r.Ok() || count > r.Left() / kSparseEntryBytes) return false;
                // The sender leaves out zero entries, so one that has dropped to 0 is known only
                // by its absence. Without the clearing it would keep its old value.
                if (apply)
                    for (int i = 0; i < kPilotStatEntries; ++i) rec->stats[table][i] = 0;
                for (uint32_t n = 0; n < count; ++n) {
                    uint8_t index = r.U8();
                    int32_t value = r.I32();
                    // The tables have 64 entries; an index from the wire may say anything.
                    if (apply && index < kPilotStatEntries) rec->stats[table][index] = value;
                }
                break;
            }
            case kTagSecondText: {
                ReadText(r, rec->secondText, apply);
                uint32_t valueF = r.U32();
                if (apply && r.Ok()) rec->valueF = valueF;
                break;
            }
            case kTagBlob: {
                uint16_t length = r.U16();
                std::span<const uint8_t> bytes = r.Bytes(length);
                if (!r.Ok()) return false;
                // The blob's room is what the capacity offers beyond the fixed record. The
                // subtraction cannot wrap, because UnpackPlayer refuses a smaller capacity.
                if (length > kMaxPilotBlobBytes || length > recordCapacity - kPilotRecordBytes)
                    return false;
                if (apply) {
                    // An empty blob may come with a null pointer, which memcpy must not get even
                    // for 0 bytes. The length is still stored, so an empty blob replaces an old
                    // one.
                    if (length) std::memcpy(PilotBlob(rec), bytes.data(), length);
                    rec->blobLength = length;
                }
                break;
            }
        }
        // Catches a group that ran past the end. In the checking pass this happens before anything
        // in the record has changed.
        if (!r.Ok()) return false;
    }
}

}  // namespace

void PackPlayerTo(sByteWriter& w, const sPilotRecord* rec, uint32_t flags) {
    // Tested before the first write, so a refused record leaves no partial bytes at the writer's
    // position. An oversized blob matters only when its flag is set; the other groups can still be
    // packed without it.
    if (!rec || ((flags & kPilotChangeBlob) && rec->blobLength > kMaxPilotBlobBytes)) {
        w.Fail();
        return;
    }
    // The id is written whatever the flags are, so with no flags the record is 5 bytes: the id and
    // the end tag.
    w.U32(rec->playerId);
    if (flags & kPilotChangeMain) {
        w.U8(kTagMain);
        WriteText(w, rec->name);
        w.U32(rec->valueA);
        w.U8(rec->byteC);
        w.U8(rec->flightSlot);
        w.U8(rec->sideCode);
        w.U32(rec->pilotState);
    }
    if (flags & kPilotChangeValueB) {
        w.U8(kTagValueB);
        w.U32(rec->valueB);
    }
    if (flags & kPilotChangeOccupant) {
        w.U8(kTagOccupant);
        w.U32(rec->occupantNetId);
    }
    if (flags & kPilotChangeValuesDE) {
        w.U8(kTagValuesDE);
        w.U32(rec->valueD);
        w.U32(rec->valueE);
    }
    if (flags & kPilotChangeOrders) {
        w.U8(kTagOrders);
        w.U32(rec->orderState);
        for (int i = 0; i < kPilotOrderWords; ++i) w.I32(rec->pendingOrders[i]);
        for (int i = 0; i < kPilotOrderWords; ++i) w.I32(rec->acceptedOrders[i]);
    }
    for (int table = 0; table < kPilotStatTables; ++table) {
        // Flag and tag both follow from the table number, so the three statistics flags must be
        // adjacent bits and their tags consecutive. Table 1 uses the second flag and tag 7.
        if (!(flags & (kPilotChangeStats0 << table))) continue;
        w.U8(uint8_t(kTagStats0 + table));
        WriteSparse(w, rec, table);
    }
    if (flags & kPilotChangeSecondText) {
        w.U8(kTagSecondText);
        WriteText(w, rec->secondText);
        w.U32(rec->valueF);
    }
    if (flags & kPilotChangeBlob) {
        w.U8(kTagBlob);
        w.U16(uint16_t(rec->blobLength));
        w.Bytes(PilotBlob(rec), rec->blobLength);
    }
    w.U8(kTagEnd);
}

size_t PackedPlayerSize(const sPilotRecord* record, uint32_t changeFlags) {
    // A measuring writer goes through the same PackPlayerTo as the real one, so size and content
    // cannot drift apart. As the smallest record has 5 bytes, 0 can only mean failure.
    sByteWriter w = sByteWriter::Measuring();
    PackPlayerTo(w, record, changeFlags);
    return w.Ok() ? w.Size() : 0;
}

size_t PackPlayer(const sPilotRecord* record, uint8_t* buffer, size_t* size, uint32_t changeFlags) {
    if (!record || !buffer || !size) return 0;
    // *size is both input and output, so the capacity must be saved before the need overwrites it.
    // A record of 40 bytes is refused by a buffer of 40 and fits one of 41; after a refusal the
    // caller can read the need from *size.
    size_t capacity = *size;
    size_t need = PackedPlayerSize(record, changeFlags);
    *size = need;
    // The packed record must stay below the capacity: its last byte is never filled.
    if (need == 0 || need >= capacity) return 0;
    sByteWriter w(buffer, capacity);
    PackPlayerTo(w, record, changeFlags);
    return w.Ok() ? need : 0;
}

bool UnpackPlayer(const uint8_t* packed, size_t length, sPilotRecord* record,
                  size_t recordCapacity) {
    // The capacity test also protects the blob check in WalkPacked, which subtracts the fixed size
    // from it.
    if (!packed || !record || recordCapacity < kPilotRecordBytes) return false;
    sByteReader check(packed, length);
    if (!WalkPacked(check, record, recordCapacity, false)) return false;
    // The first walk has used up its reader, so the second starts over with a new one. The packed
    // bytes must not change between the walks or overlap the record, or the check would no longer
    // vouch for what is applied.
    sByteReader apply(packed, length);
    return WalkPacked(apply, record, recordCapacity, true);
}

uint32_t GetPackedPlayerID(const uint8_t* packed, size_t length) {
    if (!packed) return 0;
    sByteReader r(packed, length);
    uint32_t id = r.U32();
    // Only the first four bytes are looked at; a valid id here says nothing about the rest of the
    // record.
    return r.Ok() ? id : 0;
}

// The result uses the same flags as PackPlayer's changeFlags, so it can be passed on to send just
// the groups that differ. Equal records give 0.
uint32_t ComparePlayers(const sPilotRecord* a, const sPilotRecord* b) {
    uint32_t flags = 0;
    if (!a || !b) return flags;  // refused, as the other packer operations refuse null
    // The comparison stops at the zero, so stale bytes behind the end of a text don't count as a
    // change.
    if (std::strncmp(a->name, b->name, kPilotTextBytes) != 0 || a->valueA != b->valueA ||
        a->byteC != b->byteC || a->flightSlot != b->flightSlot || a->sideCode != b->sideCode ||
        a->pilotState != b->pilotState)
        flags |= kPilotChangeMain;
    if (a->valueB != b->valueB) flags |= kPilotChangeValueB;
    if (a->occupantNetId != b->occupantNetId) flags |= kPilotChangeOccupant;
    if (a->valueD != b->valueD || a->valueE != b->valueE) flags |= kPilotChangeValuesDE;
    const uint8_t* ab = reinterpret_cast<const uint8_t*>(a);
    const uint8_t* bb = reinterpret_cast<const uint8_t*>(b);
    // Pending and accepted orders lie side by side: one comparison covers both.
    constexpr size_t kOrderBytes = 2 * kPilotOrderWords * 4;
    static_assert(offsetof(sPilotRecord, acceptedOrders) ==
                  offsetof(sPilotRecord, pendingOrders) + kPilotOrderWords * 4);
    if (a->orderState != b->orderState ||
        std::memcmp(ab + offsetof(sPilotRecord, pendingOrders),
                    bb + offsetof(sPilotRecord, pendingOrders), kOrderBytes) != 0)
        flags |= kPilotChangeOrders;
    constexpr size_t kTableBytes = kPilotStatEntries * 4;
    for (int table = 0; table < kPilotStatTables; ++table) {
        // The tables lie one after the other in stats, each of 256 bytes, so table 2 starts 512
        // bytes in.
        size_t at = offsetof(sPilotRecord, stats) + size_t(table) * kTableBytes;
        if (std::memcmp(ab + at, bb + at, kTableBytes) != 0) flags |= kPilotChangeStats0 << table;
    }
    if (std::strncmp(a->secondText, b->secondText, kPilotTextBytes) != 0)
        flags |= kPilotChangeSecondText;
    // The contents are compared only when the lengths are equal, so one length bounds the read in
    // both records. The cap keeps a length above the maximum from stretching it.
    if (a->blobLength != b->blobLength ||
        std::memcmp(PilotBlob(a), PilotBlob(b),
                    std::min<size_t>(a->blobLength, kMaxPilotBlobBytes)) != 0)
        flags |= kPilotChangeBlob;
    return flags;
}
