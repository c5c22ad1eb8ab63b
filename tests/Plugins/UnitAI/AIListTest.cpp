/*
 * Checks the linked list that holds command entries, whose inserts and removals work relative to a
 * cursor. The tests move the cursor, change the list there and compare the order of the codes,
 * read in both directions. The list stores pointers and does not own the entries, so the same
 * static entries serve in one test after another.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/UnitAI/AIController.h"
#include "Plugins/UnitAI/AIList.h"

namespace {

sAICommand gA{1, 0, nullptr}, gB{2, 0, nullptr}, gC{3, 0, nullptr}, gD{4, 0, nullptr};

// Walking moves the cursor and leaves it off the list, so a caller has to place it again before
// the next insert or removal.
std::vector<int32_t> Codes(cAIList& list) {
    std::vector<int32_t> codes;
    for (sAICommand* e = list.GotoFirst(); e; e = list.GotoNext()) codes.push_back(e->code);
    std::vector<int32_t> backwards;
    for (sAICommand* e = list.GotoLast(); e; e = list.GotoPrevious())
        backwards.insert(backwards.begin(), e->code);
    EXPECT_EQ(codes, backwards);  // both directions agree
    return codes;
}

}  // namespace

TEST(AIList, InsertAndRemoveAroundTheCursor) {
    cAIList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GotoFirst(), nullptr);
    EXPECT_EQ(list.RemoveCurrent(), nullptr);
    ASSERT_TRUE(list.InsertBefore(&gB));  // empty: first, last and cursor
    EXPECT_EQ(list.Current(), &gB);
    list.InsertBefore(&gA);
    EXPECT_EQ(list.Current(), &gA);
    list.GotoLast();
    // An insert puts the cursor on the new entry. From gD one step back is gB, so gC lands between
    // them.
    list.InsertAfter(&gD);
    list.GotoPrevious();
    list.InsertAfter(&gC);
    EXPECT_EQ(Codes(list), (std::vector<int32_t>{1, 2, 3, 4}));

    list.GotoFirst();
    list.GotoNext();
    EXPECT_EQ(list.RemoveCurrent(), &gB);
    EXPECT_EQ(list.Current(), &gC);  // the next one
    list.GotoLast();
    EXPECT_EQ(list.RemoveCurrent(), &gD);
    EXPECT_EQ(list.Current(), &gC);  // no next: the previous one
    EXPECT_TRUE(list.Remove(&gA));
    EXPECT_FALSE(list.Remove(&gA));
    EXPECT_EQ(Codes(list), (std::vector<int32_t>{3}));

    list.GotoFirst();
    list.GotoNext();  // past the end: no cursor
    // With no cursor, InsertBefore puts the entry at the front and InsertAfter, below, at the end.
    list.InsertBefore(&gA);
    list.GotoNext();
    list.GotoNext();
    list.InsertAfter(&gD);
    EXPECT_EQ(Codes(list), (std::vector<int32_t>{1, 3, 4}));
    list.Destroy();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(AIList, WalkStopsAtANegativeAnswer) {
    cAIList list;
    for (sAICommand* e : {&gA, &gB, &gC}) {
        // Going to the last entry before each insert keeps the entries in the order given.
        list.GotoLast();
        list.InsertAfter(e);
    }
    std::vector<int32_t> seen;
    list.Walk(
        [](sAICommand* e, void* context) {
            static_cast<std::vector<int32_t>*>(context)->push_back(e->code);
            return e->code == 2 ? -1 : 0;
        },
        &seen);
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));
    // A null callback is accepted.
    list.Walk(nullptr, nullptr);
}

TEST(AIList, APoolRefusesWhenFull) {
    cAIList pool(2);
    EXPECT_TRUE(pool.InsertAfter(&gA));
    EXPECT_TRUE(pool.InsertAfter(&gB));
    EXPECT_FALSE(pool.InsertAfter(&gC));
    EXPECT_EQ(Codes(pool), (std::vector<int32_t>{1, 2}));
    // The cursor has to be set here, because Codes left none. Removing gA moves it to gB, so gC
    // goes in front.
    pool.GotoFirst();
    pool.RemoveCurrent();
    EXPECT_TRUE(pool.InsertBefore(&gC));  // the freed node is used again
    EXPECT_EQ(Codes(pool), (std::vector<int32_t>{3, 2}));
}
