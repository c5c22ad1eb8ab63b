// The bundle: built to its golden bytes, split back into its fragments, and hostile bundles.
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "tests/Plugins/Network/NetCommon/GoldenFiles.h"

namespace {

// Every fragment a reader hands out, copied.
std::vector<std::vector<uint8_t>> Split(std::vector<uint8_t> bundle, bool* malformed = nullptr,
                                        uint32_t* dropped = nullptr) {
    // The bundle is taken by value because the reader writes the receive time into the fragments.
    // The caller's bytes stay unchanged, and the fragments are copied out before this copy goes
    // away.
    cMultiMessageReader reader(bundle);
    std::vector<std::vector<uint8_t>> out;
    std::span<uint8_t> fragment;
    while (reader.Next(&fragment)) out.emplace_back(fragment.begin(), fragment.end());
    // Both answers are read after the walk has ended, since a later fragment can still be dropped
    // or found broken.
    if (malformed) *malformed = reader.Malformed();
    if (dropped) *dropped = reader.Dropped();
    return out;
}

// A bundle of raw fragments, lengths as given (count and total as a sender would write them).
std::vector<uint8_t> Bundle(const std::vector<std::vector<uint8_t>>& fragments) {
    // Borrows a valid header from a small message and changes only the type byte, which sits at
    // offset 1. The resize then makes room for the count and the total.
    std::vector<uint8_t> b = BuildNetMessage(sMsgReqGo{});
    b[1] = kMultiMessage;
    b.resize(kMultiMessageHeaderBytes, 0);
    uint32_t total = 0;
    for (const auto& f : fragments) {
        // Each fragment is preceded by its own length in four bytes, which does not count itself.
        b.resize(b.size() + 4);
        PutU32(b, b.size() - 4, uint32_t(f.size()));
        b.insert(b.end(), f.begin(), f.end());
        // The total does include the length words: two 20-byte fragments give 2 x 24 = 48. Cases
        // that change the bundle afterwards leave the total as it is.
        total += uint32_t(f.size()) + 4;
    }
    PutU32(b, 12, uint32_t(fragments.size()));
    PutU32(b, 16, total);
    return b;
}

TEST(MultiMessage, BuildsTheGoldenBundle) {
    std::vector<uint8_t> buffer(kClientBundleBytes);
    cMultiMessageWriter writer(buffer.data(), buffer.size());
    // Add serializes a message struct, while Append takes bytes that are already built. Both must
    // frame the fragment in the same way for the result to match the golden bundle.
    ASSERT_TRUE(writer.Add(sMsgReqNetIDBlock{}));
    ASSERT_TRUE(writer.Append(LoadGolden("kObjectRemove")));
    EXPECT_EQ(writer.Count(), 2u);
    std::vector<uint8_t> built(writer.Bytes().begin(), writer.Bytes().end());
    EXPECT_EQ(built, LoadGolden("kMultiMessage"));

    writer.Clear();
    EXPECT_TRUE(writer.Empty());
    // An empty bundle still has its 20-byte header, so Empty() cannot be replaced by a check for
    // size 0.
    EXPECT_EQ(writer.Size(), kMultiMessageHeaderBytes);
}

TEST(MultiMessage, SplitsInOrderAndStampsTheBundlesReceiveTime) {
    std::vector<uint8_t> bundle = LoadGolden("kMultiMessage");
    // The receive time is the word at offset 8 of the header, for the bundle as well as for each
    // fragment.
    PutU32(bundle, 8, 0x55667788);
    auto fragments = Split(bundle);
    ASSERT_EQ(fragments.size(), 2u);
    EXPECT_EQ(NetMessageType(fragments[0]), kReqNetIDBlock);
    sMsgObjectRemove remove;
    ASSERT_TRUE(ParseNetMessage(fragments[1], &remove));
    EXPECT_EQ(remove.firstId, 5u);
    EXPECT_EQ(remove.lastId, 7u);
    for (const auto& f : fragments) {
        sNetMessageHeader h;
        ASSERT_TRUE(ReadNetHeader(f, &h));
        // The fragments take over the time of the bundle, because only the bundle itself was
        // received as a message.
        EXPECT_EQ(h.receiveTime, 0x55667788u);
    }
}

// Separates two outcomes. A bad fragment with a sound length is dropped and the walk goes on, but
// a bad length makes the bundle malformed and ends the walk, as the start of the next fragment is
// then unknown. Fragments handed out before that point stay valid.
TEST(MultiMessage, HostileBundles) {
    std::vector<uint8_t> remove = LoadGolden("kObjectRemove");
    std::vector<uint8_t> inner = LoadGolden("kMultiMessage");
    const struct {
        const char* why;
        std::vector<uint8_t> bundle;
        size_t fragments;  // handed out
        uint32_t dropped;
        bool malformed;
    } kCases[] = {
        {"count 0", Bundle({}), 0, 0, false},
        {"count 0 with bytes behind it",
         [&] {
             auto b = Bundle({remove});
             // The count decides how far the walk goes, so the bytes behind it are ignored and do
             // not make the bundle malformed.
             PutU32(b, 12, 0);
             return b;
         }(),
         0, 0, false},
        {"a bundle inside the bundle is refused; the next fragment still goes",
         Bundle({inner, remove}), 1, 1, false},
        {"the bundle's type with bit 7 inside is refused too",
         [&] {
             auto nested = inner;
             nested[1] |= kServerTypeBit;
             return Bundle({nested});
         }(),
         0, 1, false},
        {"a fragment shorter than a header is dropped",
         Bundle({std::vector<uint8_t>(11, 17), remove}), 1, 1, false},
        {"an empty fragment is dropped", Bundle({{}, remove}), 1, 1, false},
        {"a length past the end stops the walk",
         [&] {
             auto b = Bundle({remove, remove});
             // The second length word is at 20 + 4 + 20 = 44, behind the header, the first length
             // and the first fragment. It leaves 20 bytes, and the case claims 21.
             PutU32(b, 20 + 4 + 20, 21);  // second fragment claims one byte more than is left
             return b;
         }(),
         1, 0, true},
        {"a length of all bits",
         [&] {
             auto b = Bundle({remove});
             PutU32(b, 20, 0xFFFFFFFF);
             return b;
         }(),
         0, 0, true},
        {"a count larger than the fragments",
         [&] {
             auto b = Bundle({remove});
             // The real fragment is still handed out; the walk then stops for lack of bytes, long
             // before the count is reached.
             PutU32(b, 12, 0xFFFFFFFF);
             return b;
         }(),
         1, 0, true},
        {"a length word cut short",
         [&] {
             auto b = Bundle({remove, remove});
             // Keeps the header, the first fragment with its length (24 bytes) and two of the four
             // bytes of the second length.
             b.resize(20 + 24 + 2);
             return b;
         }(),
         1, 0, true},
        {"shorter than a bundle header", std::vector<uint8_t>(19, 17), 0, 0, true},
        {"not a bundle", remove, 0, 0, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        bool malformed = false;
        uint32_t dropped = 0;
        EXPECT_EQ(Split(c.bundle, &malformed, &dropped).size(), c.fragments);
        EXPECT_EQ(dropped, c.dropped);
        EXPECT_EQ(malformed, c.malformed);
    }
}

TEST(MultiMessage, WriterRefusesWhatABundleCannotCarry) {
    std::vector<uint8_t> buffer(kClientBundleBytes);
    cMultiMessageWriter writer(buffer.data(), buffer.size());
    // The writer refuses nested bundles just as the reader drops them.
    EXPECT_FALSE(writer.Append(LoadGolden("kMultiMessage")));
    EXPECT_FALSE(writer.Append(std::vector<uint8_t>(11, 17)));
    EXPECT_TRUE(writer.Empty());

    // Fill the client's 10240 bytes exactly: 20 + 10 x (4 + 1018).
    std::vector<uint8_t> raw(1018 - 24);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(writer.Add(sMsgRawData{0, 0, raw})) << i;
    EXPECT_EQ(writer.Size(), kClientBundleBytes);
    std::vector<uint8_t> before(writer.Bytes().begin(), writer.Bytes().end());
    EXPECT_FALSE(writer.Add(sMsgReqGo{}));
    EXPECT_FALSE(writer.Append(LoadGolden("kReqGo")));
    // A refused fragment must leave no trace: a length word or a raised count left behind would
    // spoil a bundle that was still good to send.
    EXPECT_EQ(std::vector<uint8_t>(writer.Bytes().begin(), writer.Bytes().end()), before);
    EXPECT_EQ(Split(before).size(), 10u);

    // A buffer that cannot even hold the bundle header makes the writer unusable from the start,
    // and each later Add has to fail without writing.
    cMultiMessageWriter tiny(buffer.data(), kMultiMessageHeaderBytes - 1);
    EXPECT_FALSE(tiny.Ok());
    EXPECT_FALSE(tiny.Add(sMsgReqGo{}));
}

}  // namespace
