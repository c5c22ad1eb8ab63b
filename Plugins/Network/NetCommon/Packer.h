#pragma once
// The Packer: the packed forms of the network-object record (carried by kObjectUpdate) and of
// the pilot record (carried by kPlayerChanged). Both are wire formats; every deliverable that
// carries them uses these functions.
//
// Packed object record: u32 custom-data length (0 unless custom data is written), then tagged
// fields in the order 1 position, 2 velocity, 3 angular velocity, 4 rotation (12 bytes each),
// 5 radius, 7 parent id, 8 state flags, 6 expiration (4 bytes each), 9 custom data, and tag 0.
//
// Packed pilot record: u32 player id, then for each change flag set, in flag order, one tag
// byte (1-10) and its group, then tag 0. Texts are a u16 length and the characters without a
// zero; a statistics table is a sparse list (u32 count, then u8 index and i32 value for each
// non-zero entry in index order); the blob is a u16 length and the bytes.
#include <cstddef>
#include <cstdint>

#include "Include/sPilotRecord.h"
#include "Include/sByteReader.h"
#include "Include/sByteWriter.h"

class cNetObject;

// ---- network objects -----------------------------------------------------------------------

// Packs the fields in both the object's flags and mask. On entry *size is the buffer's
// capacity; on return the bytes the whole record needs. True when it fitted and was written;
// false with nothing written otherwise. A null object, buffer or size gives false at once; an
// object whose header announces more custom data than it holds cannot be packed (*size 0).
bool PackObject(const cNetObject* object, uint8_t* buffer, size_t* size, uint32_t mask);
// The bytes PackObject needs; 0 when the object cannot be packed.
size_t PackedObjectSize(const cNetObject& object, uint32_t mask);
// Packs at the writer's position; fails the writer when the object cannot be packed.
void PackObjectTo(sByteWriter& w, const cNetObject& object, uint32_t mask);

// Applies the length bytes of a packed record to the object through its setters; the flags
// are not cleared first, so absent fields keep what they had (a receiver reusing one object
// clears the flags word itself). *customLength (may be null) gets the record's custom-data
// length. True at tag 0. False at an unknown tag, at a field that would run past the end,
// and for a custom-data length above kMaxCustomDataBytes or beyond the bytes that follow it;
// fields before the point of failure stay applied.
bool UnpackObject(const uint8_t* packed, size_t length, cNetObject* object, uint32_t* customLength);

// ---- pilot records -------------------------------------------------------------------------

// Packs the groups named by changeFlags. On entry *size is the buffer's capacity; on return
// the bytes the record needs. The result is the bytes written, or 0 with nothing written when
// the record needs the whole capacity or more (a packed record never fills the buffer's last
// byte), or when it cannot be packed (a blob over kMaxPilotBlobBytes; *size is then 0).
// Null arguments give 0.
size_t PackPlayer(const sPilotRecord* record, uint8_t* buffer, size_t* size, uint32_t changeFlags);
// The bytes the packed record takes; 0 when it cannot be packed.
size_t PackedPlayerSize(const sPilotRecord* record, uint32_t changeFlags);
// Packs at the writer's position; fails the writer when the record cannot be packed.
void PackPlayerTo(sByteWriter& w, const sPilotRecord* record, uint32_t changeFlags);

// Applies length bytes of a packed record to a record that lives in recordCapacity bytes
// (kPilotRecordBufferBytes for an sPilotRecordBuffer). Texts keep at most 63 characters and a
// zero; a statistics group clears its whole table first and skips entries whose index is 64
// or more; tag 0 or a tag above 10 ends it. False, with the record unchanged, when a field
// runs past the end or the blob is longer than kMaxPilotBlobBytes or than the record's room.
bool UnpackPlayer(const uint8_t* packed, size_t length, sPilotRecord* record,
                  size_t recordCapacity);

// The player id that opens a packed record; 0 when fewer than 4 bytes are given.
uint32_t GetPackedPlayerID(const uint8_t* packed, size_t length);

// The change flags of the groups in which a and b differ (value F is not compared). Blobs are
// compared by length, then by at most kMaxPilotBlobBytes bytes.
uint32_t ComparePlayers(const sPilotRecord* a, const sPilotRecord* b);
