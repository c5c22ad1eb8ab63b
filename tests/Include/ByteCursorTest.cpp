#include <vector>

#include <gtest/gtest.h>

#include "Include/sByteReader.h"
#include "Include/sByteWriter.h"

namespace {

TEST(ByteCursor, ReaderFailsForGoodOnceTheInputRunsOut) {
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    sByteReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.U32(), 0x04030201u);
    EXPECT_EQ(r.Left(), 2u);
    EXPECT_EQ(r.U32(), 0u);  // two bytes left: nothing read, not even partly
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.U8(), 0);  // sticky: the two bytes still there are not handed out
    EXPECT_TRUE(r.Bytes(1).empty());
    EXPECT_EQ(r.Left(), 0u);
}

TEST(ByteCursor, ReaderViewsAndSkipsOnlyWhatIsThere) {
    const uint8_t bytes[] = {'a', 'b', 0, 'c', 0xFE, 0xFF};
    sByteReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.Chars(4), std::string_view("ab\0c", 4));
    EXPECT_EQ(r.I16(), -2);
    EXPECT_TRUE(r.Ok());
    sByteReader big(bytes, sizeof bytes);
    big.Skip(SIZE_MAX);
    EXPECT_FALSE(big.Ok());
    sByteReader none(nullptr, 100);
    EXPECT_EQ(none.Left(), 0u);
    EXPECT_TRUE(none.Bytes(0).empty());  // nothing asked of nothing is no failure
    EXPECT_TRUE(none.Ok());
}

TEST(ByteCursor, ReaderSeeksOnlyInsideItsBytes) {
    // File headers keep fields at fixed places: a seek goes there, a seek past the end fails.
    const uint8_t bytes[] = {0, 0, 0, 0, 0x34, 0x12};
    sByteReader r(bytes, sizeof bytes);
    r.Seek(4);
    EXPECT_EQ(r.U16(), 0x1234);
    r.Seek(sizeof bytes);  // the end itself: nothing left, nothing wrong
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Left(), 0u);
    r.Seek(sizeof bytes + 1);
    EXPECT_FALSE(r.Ok());
    r.Seek(0);  // sticky: a failed reader stays failed
    EXPECT_EQ(r.U8(), 0);
    EXPECT_FALSE(r.Ok());
}

TEST(ByteCursor, WriterCountsWhatItWouldHaveNeeded) {
    std::vector<uint8_t> buffer(6, 0xCC);
    sByteWriter w(buffer.data(), buffer.size());
    w.U32(0x04030201);
    w.U32(0x08070605);  // does not fit: nothing of it is written
    w.U16(0x0A09);      // would fit, but the writer has failed
    EXPECT_FALSE(w.Ok());
    EXPECT_EQ(w.Size(), 10u);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 3, 4, 0xCC, 0xCC}));

    sByteWriter m = sByteWriter::Measuring();
    m.U8(1);
    m.Zeros(100);
    EXPECT_TRUE(m.Ok());
    EXPECT_EQ(m.Size(), 101u);
}

TEST(ByteCursor, WriterPatchesOnlyWhatItWrote) {
    std::vector<uint8_t> buffer(8);
    sByteWriter w(buffer.data(), buffer.size());
    w.U32(0);
    w.PutU32At(0, 0xA1B2C3D4);
    EXPECT_EQ(buffer[0], 0xD4);
    EXPECT_EQ(buffer[3], 0xA1);
    EXPECT_TRUE(w.Ok());
    w.PutU32At(2, 1);  // would reach past the four bytes written
    EXPECT_FALSE(w.Ok());
}

}  // namespace
