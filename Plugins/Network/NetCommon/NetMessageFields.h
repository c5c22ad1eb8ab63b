#pragma once
// The kinds of field a message is made of. Each message lists its fields once, in wire order
// (its static Fields()); that one list drives both the writer and the reader, so the two cannot
// drift apart, and the bytes the list always takes are asserted against the message's size:
//
//   static constexpr auto Fields() {
//       using namespace netfield;
//       using M = sMsgObjectRemove;
//       return List(Num(&M::firstId), Num(&M::lastId));
//   }
//   static_assert(NetMessageFixedBytes<sMsgObjectRemove>() == 20);
//
// Every kind writes through a bounded writer and reads through a bounded reader. A read that
// gives false refuses the message (a count or value no record can hold); running out of bytes
// is caught by the reader's sticky flag.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "Include/sByteReader.h"
#include "Include/sByteWriter.h"
#include "Include/sNetMessageHeader.h"
#include "Include/sNetObjectHeader.h"
#include "Include/sPilotRecord.h"
#include "Include/sScoreDelta.h"

// A run of little-endian u32 values inside a message (net ids of kTransferOwnership).
struct sU32List {
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    uint32_t operator[](uint32_t i) const { return sByteReader(bytes + size_t(i) * 4, 4).U32(); }
};

namespace netfield {

// A little-endian number as wide as its member: u8, u16, u32, i16 or i32.
template <class M, class T>
struct sNum {
    static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
    static constexpr size_t kBytes = sizeof(T);
    static constexpr bool kFixed = true;
    T M::*member;

    void Write(sByteWriter& w, const M& m) const {
        if constexpr (sizeof(T) == 1)
            w.U8(uint8_t(m.*member));
        else if constexpr (sizeof(T) == 2)
            w.U16(uint16_t(m.*member));
        else
            w.U32(uint32_t(m.*member));
    }
    bool Read(sByteReader& r, M& m) const {
        if constexpr (sizeof(T) == 1)
            m.*member = T(r.U8());
        else if constexpr (sizeof(T) == 2)
            m.*member = T(r.U16());
        else
            m.*member = T(r.U32());
        return true;
    }
};

// Reserved bytes: written as zeros, required but not looked at on receipt.
template <size_t N>
struct sZeros {
    static constexpr size_t kBytes = N;
    static constexpr bool kFixed = true;
    template <class M>
    void Write(sByteWriter& w, const M&) const {
        w.Zeros(N);
    }
    template <class M>
    bool Read(sByteReader& r, M&) const {
        r.Skip(N);
        return true;
    }
};

// One zero byte a sender writes and a receiver does not need.
struct sSpareZero {
    static constexpr size_t kBytes = 1;
    static constexpr bool kFixed = true;
    template <class M>
    void Write(sByteWriter& w, const M&) const {
        w.U8(0);
    }
    template <class M>
    bool Read(sByteReader&, M&) const {
        return true;
    }
};

// A u32 length, then that many bytes.
template <class M>
struct sCounted {
    static constexpr size_t kBytes = 4;
    static constexpr bool kFixed = false;
    std::span<const uint8_t> M::*member;

    void Write(sByteWriter& w, const M& m) const {
        const std::span<const uint8_t> bytes = m.*member;
        if (bytes.size() > UINT32_MAX) {
            w.Fail();
            return;
        }
        w.U32(uint32_t(bytes.size()));
        w.Bytes(bytes.data(), bytes.size());
    }
    bool Read(sByteReader& r, M& m) const {
        const uint32_t length = r.U32();
        m.*member = r.Bytes(length);
        return true;
    }
};

// Every byte to the end of the message.
template <class M>
struct sRest {
    static constexpr size_t kBytes = 0;
    static constexpr bool kFixed = false;
    std::span<const uint8_t> M::*member;

    void Write(sByteWriter& w, const M& m) const {
        w.Bytes((m.*member).data(), (m.*member).size());
    }
    bool Read(sByteReader& r, M& m) const {
        m.*member = r.Bytes(r.Left());
        return true;
    }
};

// The u32 count of a list whose ids come later (ListItems).
template <class M>
struct sListCount {
    static constexpr size_t kBytes = 4;
    static constexpr bool kFixed = true;
    sU32List M::*member;

    void Write(sByteWriter& w, const M& m) const { w.U32((m.*member).count); }
    bool Read(sByteReader& r, M& m) const {
        m.*member = {nullptr, r.U32()};
        return true;
    }
};

// The ids of a list whose count came earlier (ListCount).
template <class M>
struct sListItems {
    static constexpr size_t kBytes = 0;
    static constexpr bool kFixed = false;
    sU32List M::*member;

    void Write(sByteWriter& w, const M& m) const {
        w.Bytes((m.*member).bytes, size_t((m.*member).count) * 4);
    }
    bool Read(sByteReader& r, M& m) const {
        sU32List& list = m.*member;
        // Against what is left, by division, so no product can wrap.
        if (list.count > r.Left() / 4) return false;
        list.bytes = r.Bytes(size_t(list.count) * 4).data();
        return true;
    }
};

// Score deltas whose count came earlier. A delta outside the pilot record's tables refuses the
// message: it would be applied outside the record.
template <class M>
struct sScoreDeltas {
    static constexpr size_t kBytes = 0;
    static constexpr bool kFixed = false;
    const uint8_t* M::*records;
    uint32_t M::*count;

    void Write(sByteWriter& w, const M& m) const {
        w.Bytes(m.*records, size_t(m.*count) * kScoreDeltaBytes);
    }
    bool Read(sByteReader& r, M& m) const {
        const uint32_t n = m.*count;
        if (n > r.Left() / kScoreDeltaBytes) return false;
        sByteReader deltas(r.Bytes(size_t(n) * kScoreDeltaBytes));
        m.*records = deltas.data;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t table = deltas.U8();
            const uint8_t index = deltas.U8();
            deltas.Skip(2);
            if (table >= kPilotStatTables || index >= kPilotStatEntries) return false;
        }
        return true;
    }
};

// Two texts of at most 255 characters: both one-byte lengths first, then both texts, without
// zeros. A longer text cannot be written.
template <class M>
struct sTextPair8 {
    static constexpr size_t kBytes = 2;
    static constexpr bool kFixed = false;
    std::string_view M::*a;
    std::string_view M::*b;

    void Write(sByteWriter& w, const M& m) const {
        const std::string_view first = m.*a, second = m.*b;
        if (first.size() > UINT8_MAX || second.size() > UINT8_MAX) {
            w.Fail();
            return;
        }
        w.U8(uint8_t(first.size()));
        w.U8(uint8_t(second.size()));
        w.Bytes(first.data(), first.size());
        w.Bytes(second.data(), second.size());
    }
    bool Read(sByteReader& r, M& m) const {
        const uint8_t lengthA = r.U8();
        const uint8_t lengthB = r.U8();
        m.*a = r.Chars(lengthA);
        m.*b = r.Chars(lengthB);
        return true;
    }
};

// Counted characters as they travel: the text ends at its first zero, if any.
inline std::string_view UpToZero(std::string_view chars) {
    return chars.substr(0, chars.find('\0'));
}

// A u32 count, the counted characters, then a zero the receiver does not need. The server
// counts the text's zero (serverForm), a client only the characters; read, the text ends at
// its first zero and the form follows from whether the last counted byte is one.
template <class M>
struct sStartText {
    static constexpr size_t kBytes = 5;
    static constexpr bool kFixed = false;
    std::string_view M::*text;
    bool M::*serverForm;

    void Write(sByteWriter& w, const M& m) const {
        const std::string_view chars = m.*text;
        if (chars.size() >= UINT32_MAX) {
            w.Fail();
            return;
        }
        w.U32(uint32_t(chars.size()) + (m.*serverForm ? 1 : 0));
        w.Bytes(chars.data(), chars.size());
        w.U8(0);
    }
    bool Read(sByteReader& r, M& m) const {
        const std::string_view counted = r.Chars(r.U32());
        m.*serverForm = !counted.empty() && counted.back() == '\0';
        m.*text = UpToZero(counted);
        return true;
    }
};

// A u32 length, the name's characters, then a zero the receiver does not need. The length is
// kept as sent: a receiver acts on it even when the name is empty.
template <class M>
struct sMapName {
    static constexpr size_t kBytes = 5;
    static constexpr bool kFixed = false;
    uint32_t M::*length;
    std::string_view M::*name;

    void Write(sByteWriter& w, const M& m) const {
        const std::string_view chars = m.*name;
        if (chars.size() >= UINT32_MAX) {
            w.Fail();
            return;
        }
        w.U32(uint32_t(chars.size()));
        w.Bytes(chars.data(), chars.size());
        w.U8(0);
    }
    bool Read(sByteReader& r, M& m) const {
        m.*length = r.U32();
        m.*name = UpToZero(r.Chars(m.*length));
        return true;
    }
};

// The 128-byte object header, then its custom data. The header's length is written as the
// data's size; read, a length above kMaxCustomDataBytes refuses the message and the type name
// is forced to end in a zero.
template <class M>
struct sObjectAndData {
    static constexpr size_t kBytes = kNetObjectHeaderBytes;
    static constexpr bool kFixed = false;
    sNetObjectHeader M::*header;
    std::span<const uint8_t> M::*data;

    void Write(sByteWriter& w, const M& m) const {
        const std::span<const uint8_t> custom = m.*data;
        if (custom.size() > kMaxCustomDataBytes) {
            w.Fail();
            return;
        }
        sNetObjectHeader copy = m.*header;
        copy.customLength = uint32_t(custom.size());
        w.Bytes(&copy, sizeof copy);
        w.Bytes(custom.data(), custom.size());
    }
    bool Read(sByteReader& r, M& m) const {
        sNetObjectHeader& h = m.*header;
        r.Copy(&h, sizeof h);
        if (!r.Ok() || h.customLength > kMaxCustomDataBytes) return false;
        h.typeName[kNetObjectTypeNameBytes - 1] = 0;
        m.*data = r.Bytes(h.customLength);
        return true;
    }
};

// A u8 count, then a fixed array of which the first count bytes mean something. Receivers hand
// the count on with the bytes, so a larger count read is cut to the array.
template <class M, size_t N>
struct sCountedArray {
    static constexpr size_t kBytes = 1 + N;
    static constexpr bool kFixed = true;
    uint8_t M::*count;
    uint8_t (M::*bytes)[N];

    void Write(sByteWriter& w, const M& m) const {
        w.U8(m.*count);
        w.Bytes(m.*bytes, N);
    }
    bool Read(sByteReader& r, M& m) const {
        m.*count = std::min<uint8_t>(r.U8(), uint8_t(N));
        r.Copy(m.*bytes, N);
        return true;
    }
};

// The fixed part of a pilot record. Read, both texts are forced to end in a zero and the blob
// length is 0: the blob does not travel, so nobody may copy blobLength bytes behind it.
template <class M>
struct sPilotFixedPart {
    static constexpr size_t kBytes = kPilotRecordBytes;
    static constexpr bool kFixed = true;
    sPilotRecord M::*record;

    void Write(sByteWriter& w, const M& m) const { w.Bytes(&(m.*record), kPilotRecordBytes); }
    bool Read(sByteReader& r, M& m) const {
        sPilotRecord& p = m.*record;
        r.Copy(&p, kPilotRecordBytes);
        p.name[kPilotTextBytes - 1] = 0;
        p.secondText[kPilotTextBytes - 1] = 0;
        p.blobLength = 0;
        return true;
    }
};

// Makers, so a list reads as the wire does.
template <class M, class T>
constexpr sNum<M, T> Num(T M::*member) {
    return {member};
}
template <size_t N>
constexpr sZeros<N> Zeros() {
    return {};
}
constexpr sSpareZero SpareZero() {
    return {};
}
template <class M>
constexpr sCounted<M> Counted(std::span<const uint8_t> M::*member) {
    return {member};
}
template <class M>
constexpr sRest<M> Rest(std::span<const uint8_t> M::*member) {
    return {member};
}
template <class M>
constexpr sListCount<M> ListCount(sU32List M::*member) {
    return {member};
}
template <class M>
constexpr sListItems<M> ListItems(sU32List M::*member) {
    return {member};
}
template <class M>
constexpr sScoreDeltas<M> ScoreDeltas(const uint8_t* M::*records, uint32_t M::*count) {
    return {records, count};
}
template <class M>
constexpr sTextPair8<M> TextPair8(std::string_view M::*a, std::string_view M::*b) {
    return {a, b};
}
template <class M>
constexpr sStartText<M> StartText(std::string_view M::*text, bool M::*serverForm) {
    return {text, serverForm};
}
template <class M>
constexpr sMapName<M> MapName(uint32_t M::*length, std::string_view M::*name) {
    return {length, name};
}
template <class M>
constexpr sObjectAndData<M> ObjectAndData(sNetObjectHeader M::*header,
                                          std::span<const uint8_t> M::*data) {
    return {header, data};
}
template <class M, size_t N>
constexpr sCountedArray<M, N> CountedArray(uint8_t M::*count, uint8_t (M::*bytes)[N]) {
    return {count, bytes};
}
template <class M>
constexpr sPilotFixedPart<M> PilotFixedPart(sPilotRecord M::*record) {
    return {record};
}

template <class... F>
constexpr std::tuple<F...> List(F... fields) {
    return {fields...};
}

}  // namespace netfield

// The bytes a message of type M always takes: the header and every field at its least.
template <class M>
constexpr size_t NetMessageFixedBytes() {
    return kNetMessageHeaderBytes +
           std::apply([](auto... f) { return (size_t(0) + ... + decltype(f)::kBytes); },
                      M::Fields());
}

// Where a field of M begins in a message of M: behind the header and the fields listed before
// it, each of which must always take the same bytes (a field after a counted one has no fixed
// place, and naming one does not compile). The member is a number's or the object header's.
// For patching a received message in place.
template <class M, class T>
consteval size_t NetFieldOffset(T M::*member) {
    size_t at = kNetMessageHeaderBytes;
    bool fixedSoFar = true;
    bool found = false;
    std::apply(
        [&](const auto&... f) {
            auto visit = [&](const auto& field) {
                using F = std::decay_t<decltype(field)>;
                if (found) return;
                bool here = false;
                if constexpr (requires { field.member; }) {
                    if constexpr (std::is_same_v<decltype(field.member), T M::*>)
                        here = field.member == member;
                }
                if constexpr (requires { field.header; }) {
                    if constexpr (std::is_same_v<decltype(field.header), T M::*>)
                        here = here || field.header == member;
                }
                if (here) {
                    if (!fixedSoFar) throw "the field has no fixed place in the message";
                    found = true;
                    return;
                }
                at += F::kBytes;
                fixedSoFar = fixedSoFar && F::kFixed;
            };
            (visit(f), ...);
        },
        M::Fields());
    if (!found) throw "the member is not a field of the message";
    return at;
}

// Writes a message's fields, in its list's order, behind a header already written.
template <class M>
void WriteNetFields(sByteWriter& w, const M& message) {
    std::apply([&](const auto&... f) { (f.Write(w, message), ...); }, M::Fields());
}

// Reads a message's fields in its list's order; false when the bytes run out or a field
// refuses what it read. Reading stops at the first refusal.
template <class M>
bool ReadNetFields(sByteReader& r, M* message) {
    bool ok = true;
    std::apply([&](const auto&... f) { ((ok = ok && f.Read(r, *message)), ...); }, M::Fields());
    return ok && r.Ok();
}
