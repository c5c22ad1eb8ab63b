/*
 * Checks the object that carries a fixed 128-byte header and a variable block of custom data
 * behind it. Setters store a value and raise a flag in the header, and getters consult that flag
 * before they answer. The header can be written directly by its users, so the tests also compare
 * its length field with the real capacity of the buffer. Objects are built empty, with a given
 * capacity, or from a received block, and the same length rules are tried on each path.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/Network/NetCommon/NetObject.h"
#include "tests/Plugins/Network/NetCommon/GoldenFiles.h"

namespace {

// Covers the contract between values and flags: a getter returns false until the matching setter
// has run, and it still writes to its output in that case.
TEST(NetObject, SettersSetTheirFlagsAndGettersAnswerOnlyForThem) {
    cNetObject o;
    EXPECT_EQ(o.Header().flags, 0u);
    EXPECT_EQ(o.Capacity(), 0u);
    sVector v{5, 6, 7};
    EXPECT_FALSE(o.GetPosition(&v));
    // The first two components mark the absent vector; the third is left as it was.
    EXPECT_EQ(v.x, -1);
    EXPECT_EQ(v.y, -1);
    EXPECT_EQ(v.z, 7);
    sAspect a{5, 6, 7};
    EXPECT_FALSE(o.GetRotation(&a));
    EXPECT_EQ(a.pitch, -1);
    EXPECT_EQ(a.roll, 7);
    uint32_t states = 99;
    EXPECT_FALSE(o.GetStates(&states));
    // The output is overwritten with 0 even on failure, so the old 99 does not survive. A caller
    // cannot keep a default value in the variable it passes in.
    EXPECT_EQ(states, 0u);

    const struct {
        uint32_t flag;
        // The lambdas capture nothing and so convert to plain function pointers. The custom data
        // entry passes no bytes and a null pointer, which is accepted and raises the flag all the
        // same.
        void (*set)(cNetObject&);
    } kSetters[] = {
        {kNetFlagPosition, [](cNetObject& x) { x.SetPosition(1, 2, 3); }},
        {kNetFlagVelocity, [](cNetObject& x) { x.SetVelocity(1, 2, 3); }},
        {kNetFlagAngularVelocity, [](cNetObject& x) { x.SetAngularVelocity(1, 2, 3); }},
        {kNetFlagRotation, [](cNetObject& x) { x.SetRotation(1, 2, 3); }},
        {kNetFlagRadius, [](cNetObject& x) { x.SetRadius(4); }},
        {kNetFlagExpiration, [](cNetObject& x) { x.SetExpiration(4); }},
        {kNetFlagStates, [](cNetObject& x) { x.SetStates(4); }},
        {kNetFlagCustomData, [](cNetObject& x) { x.SetCustomData(0, nullptr); }},
        {kNetFlagParentId, [](cNetObject& x) { x.SetParentID(4); }},
    };
    for (const auto& s : kSetters) {
        // A new object for each setter makes the comparison exact: a setter that raised a second
        // flag would fail, too.
        cNetObject x;
        s.set(x);
        EXPECT_EQ(x.Header().flags, s.flag);
    }

    cNetObject g = GoldenObject();
    EXPECT_TRUE(g.GetVelocity(&v));
    EXPECT_EQ(v, (sVector{10, 20, -30}));
    EXPECT_TRUE(g.GetRotation(&a));
    EXPECT_EQ(a, (sAspect{100, 200, 300}));
    int32_t radius = 0;
    EXPECT_TRUE(g.GetRadius(&radius));
    EXPECT_EQ(radius, 5120);
    uint32_t parent = 0;
    EXPECT_TRUE(g.GetParentID(&parent));
    EXPECT_EQ(parent, 0x55u);
}

TEST(NetObject, TypeNameKeepsFifteenCharacters) {
    cNetObject o;
    o.SetTypeName("ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(o.TypeName(), "ABCDEFGHIJKLMNO");
    // The field has 16 bytes and the last is kept for the zero, so 20 letters are cut to 15.
    EXPECT_EQ(o.Header().typeName[15], 0);
    // A null name is ignored and the earlier one stays.
    o.SetTypeName(nullptr);
    EXPECT_EQ(o.TypeName(), "ABCDEFGHIJKLMNO");
    // A short name after a long one must end in its own zero, or the rest of the old letters would
    // show behind it.
    o.SetTypeName("P51");
    EXPECT_EQ(o.TypeName(), "P51");
}

TEST(NetObject, CustomDataGrowsTheBufferAndKeepsTheHeader) {
    // Starts with less room than the data needs, so that storing 300 bytes forces a new buffer.
    // The net id and position set before must survive the move.
    cNetObject o(4);
    o.Header().netId = 77;
    o.SetPosition(1, 2, 3);
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
    ASSERT_TRUE(o.SetCustomData(uint32_t(data.size()), data.data()));
    EXPECT_EQ(o.Capacity(), 300u);
    EXPECT_EQ(o.Header().netId, 77u);
    EXPECT_TRUE(o.HasCustomData());
    std::vector<uint8_t> out(300);
    ASSERT_TRUE(o.GetCustomData(out.data()));
    EXPECT_EQ(out, data);
    // Shorter data reuses the buffer.
    ASSERT_TRUE(o.SetCustomData(2, data.data() + 10));
    EXPECT_EQ(o.Capacity(), 300u);
    EXPECT_EQ(o.GetCustomDataLength(), 2u);
    // The block covers the header and the length in use, 128 + 2 = 130 bytes, and not the 300
    // bytes of capacity.
    EXPECT_EQ(o.Block().size(), kNetObjectHeaderBytes + 2);

    EXPECT_FALSE(o.SetCustomData(kMaxCustomDataBytes + 1, data.data()));
    EXPECT_FALSE(o.SetCustomData(5, nullptr));
    // Both refused calls leave the earlier two bytes in place; the length is not touched before
    // the arguments have been checked.
    EXPECT_EQ(o.GetCustomDataLength(), 2u);

    // The requested capacity is cut to the cap, so an oversized request does not lead to an
    // allocation of that size.
    cNetObject huge(UINT32_MAX);
    EXPECT_EQ(huge.Capacity(), kMaxCustomDataBytes);
}

TEST(NetObject, AHeaderLengthBeyondTheCapacityIsNeverReadPast) {
    // Users write the header's length directly; a wrong one must not turn into a read.
    cNetObject o(8);
    o.SetCustomData(8, reinterpret_cast<const uint8_t*>("12345678"));
    // 5000 is below what the header field can hold but far more than the 8 bytes of capacity. The
    // length therefore has to be compared with the capacity on each read, and not just when it is
    // set.
    o.Header().customLength = 5000;
    uint8_t out[8];
    EXPECT_FALSE(o.GetCustomData(out));
    EXPECT_TRUE(o.CustomDataView().empty());
    // The block is refused as a whole; shortening it to fit would give a block whose header
    // disagrees with its size.
    EXPECT_TRUE(o.Block().empty());
}

TEST(NetObject, FromBlockChecksTheBlockAgainstItsHeader) {
    std::vector<uint8_t> golden = LoadGolden("kObjectCreate");
    // Skips the 16 bytes in front of the object header, which leaves 128 + 5 = 133 bytes.
    std::vector<uint8_t> block(golden.begin() + 16, golden.end());  // header and "ABCDE"
    auto setLength = [](std::vector<uint8_t> b, uint32_t length) {
        std::memcpy(&b[offsetof(sNetObjectHeader, customLength)], &length, 4);
        return b;
    };
    const struct {
        const char* why;
        std::vector<uint8_t> block;
        bool made;
    } kCases[] = {
        {"whole", block, true},
        {"shorter than a header", std::vector<uint8_t>(block.begin(), block.begin() + 127), false},
        {"custom data cut short", std::vector<uint8_t>(block.begin(), block.end() - 1), false},
        {"length of all bits", setLength(block, 0xFFFFFFFF), false},
        {"length above the cap with the bytes there",
         [&] {
             auto b = setLength(block, kMaxCustomDataBytes + 1);
             // Adds the missing bytes so that the length is true and only the cap can be the
             // reason for refusal.
             b.resize(128 + kMaxCustomDataBytes + 1);
             return b;
         }(),
         false},
        {"trailing bytes",
         [&] {
             auto b = block;
             // Extra bytes are allowed: the length in the header, not the size of the block, says
             // where the object ends.
             b.push_back(1);
             return b;
         }(),
         true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(cNetObject::FromBlock(c.block) != nullptr, c.made);
    }

    auto object = cNetObject::FromBlock(block);
    ASSERT_TRUE(object);
    // Capacity is taken from the length in the header, with nothing to spare, so longer custom
    // data set later needs a new buffer.
    EXPECT_EQ(object->Capacity(), 5u);
    EXPECT_EQ(object->TypeName(), "SPITFIRE");
    EXPECT_EQ(std::vector<uint8_t>(object->Block().begin(), object->Block().end()), block);

    // Overwrites the closing zero of the name as well. FromBlock has to put it back, which leaves
    // 15 of the 16 letters.
    std::memset(&block[offsetof(sNetObjectHeader, typeName)], 'X', kNetObjectTypeNameBytes);
    object = cNetObject::FromBlock(block);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->TypeName(), "XXXXXXXXXXXXXXX");
}

}  // namespace
