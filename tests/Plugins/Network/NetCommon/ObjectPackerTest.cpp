// PackObject and UnpackObject: golden records both ways, sizes, and hostile records.
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/Network/NetCommon/Packer.h"
#include "tests/Plugins/Network/NetCommon/GoldenFiles.h"

namespace {

// The size argument goes in as the capacity and comes back as the bytes written, hence the resize.
// 1024 is enough for the objects used here: the fields need at most 78 bytes and the random custom
// data at most 299.
std::vector<uint8_t> Pack(const cNetObject& object, uint32_t mask) {
    std::vector<uint8_t> bytes(1024);
    size_t size = bytes.size();
    EXPECT_TRUE(PackObject(&object, bytes.data(), &size, mask));
    bytes.resize(size);
    return bytes;
}

bool Unpack(const std::vector<uint8_t>& bytes, cNetObject* object, uint32_t* length = nullptr) {
    return UnpackObject(bytes.data(), bytes.size(), object, length);
}

// Every header field but the net id, owner, GUIDs and type name, which no record carries.
void ExpectSameFields(const cNetObject& a, const cNetObject& b) {
    const sNetObjectHeader& x = a.Header();
    const sNetObjectHeader& y = b.Header();
    EXPECT_EQ(x.flags, y.flags);
    // Compares the header from position to its end in one piece. This also covers fields whose
    // flag is not set, so both objects must have the same defaults there.
    const size_t from = offsetof(sNetObjectHeader, position);
    EXPECT_EQ(
        0, std::memcmp(reinterpret_cast<const uint8_t*>(&x) + from,
                       reinterpret_cast<const uint8_t*>(&y) + from, kNetObjectHeaderBytes - from));
    // Passing both ends makes std::equal return false for different lengths instead of reading
    // past the shorter view.
    EXPECT_TRUE(std::equal(a.CustomDataView().begin(), a.CustomDataView().end(),
                           b.CustomDataView().begin(), b.CustomDataView().end()));
}

TEST(ObjectPacker, GoldenRecordsBothWays) {
    cNetObject object = GoldenObject();
    EXPECT_EQ(Pack(object, kNetFlagsAll), LoadGolden("PackedObject.all"));
    EXPECT_EQ(Pack(object, kNetFlagsAll & ~kNetFlagCustomData),
              LoadGolden("PackedObject.maskedCustom"));
    EXPECT_EQ(Pack(cNetObject(), kNetFlagsAll), LoadGolden("PackedObject.empty"));
    // The 78 is made up of the 4-byte custom length, four vectors of 1 + 12 bytes, four single
    // words of 1 + 4, the custom data tag and the end tag: 4 + 52 + 20 + 1 + 1. The five bytes of
    // custom data come on top.
    EXPECT_EQ(PackedObjectSize(object, kNetFlagsAll), 78u + 5);

    cNetObject received(kMaxCustomDataBytes);
    uint32_t length = 0;
    ASSERT_TRUE(Unpack(LoadGolden("PackedObject.all"), &received, &length));
    EXPECT_EQ(length, 5u);
    ExpectSameFields(received, object);

    cNetObject masked;
    ASSERT_TRUE(Unpack(LoadGolden("PackedObject.maskedCustom"), &masked, &length));
    // The length still held 5 from the record before, so the 0 shows that it is written even when
    // no custom data is present.
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(masked.HasCustomData());
    // The mask removes the flag along with the bytes, so the receiver sees an object that has no
    // custom data, not one with lost data.
    EXPECT_EQ(masked.Header().flags, kNetFlagsAll & ~kNetFlagCustomData);
}

TEST(ObjectPacker, TooSmallABufferGetsTheNeededSizeAndNothingWritten) {
    cNetObject object = GoldenObject();
    // The three sizes are no room at all, less than the leading length word, and one byte short of
    // 83.
    for (size_t capacity : {size_t(0), size_t(3), size_t(82)}) {
        SCOPED_TRACE(capacity);
        std::vector<uint8_t> bytes(100, 0xCC);
        size_t size = capacity;
        EXPECT_FALSE(PackObject(&object, bytes.data(), &size, kNetFlagsAll));
        // The needed size is returned on failure, so a caller can ask first and then pack into a
        // buffer that fits. The untouched 0xCC bytes show that the check comes before the first
        // write.
        EXPECT_EQ(size, 83u);
        EXPECT_EQ(bytes, std::vector<uint8_t>(100, 0xCC));
    }
    std::vector<uint8_t> exact(83);
    size_t size = exact.size();
    EXPECT_TRUE(PackObject(&object, exact.data(), &size, kNetFlagsAll));
    EXPECT_FALSE(PackObject(nullptr, exact.data(), &size, kNetFlagsAll));
    EXPECT_FALSE(PackObject(&object, nullptr, &size, kNetFlagsAll));

    // An object whose header claims more custom data than it holds is not packed.
    object.Header().customLength = 6;
    size = exact.size();
    EXPECT_FALSE(PackObject(&object, exact.data(), &size, kNetFlagsAll));
    // Size 0 tells this failure from a buffer that is too small: a larger buffer would not help.
    EXPECT_EQ(size, 0u);
}

TEST(ObjectPacker, UnpackingAddsToTheFlagsItFinds) {
    cNetObject o;
    o.SetRadius(9);
    cNetObject source;
    source.SetStates(0x40);
    ASSERT_TRUE(Unpack(Pack(source, kNetFlagsAll), &o));
    // Flags already set on the target are kept. To mirror the sender exactly, unpack into a new
    // object.
    EXPECT_EQ(o.Header().flags, kNetFlagRadius | kNetFlagStates);
    uint32_t states = 0;
    EXPECT_TRUE(o.GetStates(&states));
    EXPECT_EQ(states, 0x40u);
}

// A record is a custom data length followed by tagged fields, and both parts are spoiled here. The
// length must be checked against the cap and the bytes present before it is used.
TEST(ObjectPacker, HostileRecords) {
    std::vector<uint8_t> all = LoadGolden("PackedObject.all");
    auto withLength = [&](uint32_t length) {
        std::vector<uint8_t> b = all;
        // The custom data length is the first word of the record, ahead of the tags.
        std::memcpy(b.data(), &length, 4);
        return b;
    };
    const struct {
        const char* why;
        std::vector<uint8_t> bytes;
    } kCases[] = {
        {"custom length of all bits", withLength(0xFFFFFFFF)},
        {"custom length above the cap", withLength(kMaxCustomDataBytes + 1)},
        {"custom length past the end", withLength(uint32_t(all.size()))},
        {"custom length one past the bytes behind tag 9", withLength(6)},
        {"tag 10", {0, 0, 0, 0, 10}},
        {"tag 255", {0, 0, 0, 0, 255}},
        {"no end tag", {0, 0, 0, 0, 5, 1, 0, 0, 0}},
        {"empty", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // A small capacity makes an allocation visible: a buffer sized from the claimed length
        // would raise it above 16.
        cNetObject o(16);
        EXPECT_FALSE(Unpack(c.bytes, &o));
        EXPECT_LE(o.Capacity(), 16u);  // nothing was allocated from the length
    }
    // Every prefix of a sound record is refused.
    for (size_t n = 0; n < all.size(); ++n) {
        std::vector<uint8_t> cut(all.begin(), all.begin() + long(n));
        cNetObject o;
        // Even the prefix that lacks just the last byte fails, so a record must be complete to its
        // end to be accepted.
        EXPECT_FALSE(Unpack(cut, &o)) << n;
    }
}

TEST(ObjectPacker, AnUnknownTagIsRefusedAfterTheFieldsBeforeIt) {
    // Reads as custom length 0, tag 8 with the states 0x11223344 stored low byte first, and then
    // tag 10, which is not known.
    std::vector<uint8_t> bytes = {0, 0, 0, 0, 8, 0x44, 0x33, 0x22, 0x11, 10};
    cNetObject o;
    // A refusal does not undo the fields read before it. After false the object may be partly
    // changed and should not be used as if it were the old one.
    EXPECT_FALSE(Unpack(bytes, &o));
    uint32_t states = 0;
    EXPECT_TRUE(o.GetStates(&states));
    EXPECT_EQ(states, 0x11223344u);
}

TEST(ObjectPacker, RandomObjectsSurviveARoundTrip) {
    // The fixed seed gives the same series on each run, so a failing round can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        cNetObject o;
        // The values cover the whole 32-bit range, negative ones included. The order in which the
        // arguments below are evaluated is open, which does not matter because the result is
        // compared with the object and not with a stored value.
        auto r = [&] { return int32_t(random()); };
        uint32_t flags = random() & kNetFlagsAll;
        if (flags & kNetFlagPosition) o.SetPosition(r(), r(), r());
        if (flags & kNetFlagVelocity) o.SetVelocity(r(), r(), r());
        if (flags & kNetFlagAngularVelocity) o.SetAngularVelocity(r(), r(), r());
        if (flags & kNetFlagRotation) o.SetRotation(r(), r(), r());
        if (flags & kNetFlagRadius) o.SetRadius(r());
        if (flags & kNetFlagExpiration) o.SetExpiration(uint32_t(r()));
        if (flags & kNetFlagStates) o.SetStates(uint32_t(r()));
        if (flags & kNetFlagParentId) o.SetParentID(uint32_t(r()));
        if (flags & kNetFlagCustomData) {
            // Lengths run from 0 to 299, so the flag also occurs with no bytes behind it.
            std::vector<uint8_t> data(random() % 300);
            for (uint8_t& b : data) b = uint8_t(random());
            o.SetCustomData(uint32_t(data.size()), data.data());
        }
        // A new target for each round, since unpacking adds flags and leftovers from the round
        // before would spoil the comparison.
        cNetObject back(kMaxCustomDataBytes);
        ASSERT_TRUE(Unpack(Pack(o, kNetFlagsAll), &back));
        ExpectSameFields(back, o);
    }
}

}  // namespace
