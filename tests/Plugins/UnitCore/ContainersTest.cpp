/*
 * Fixes the behaviour of three containers that carry their own walk cursor: a table keyed by text
 * or number, a list of pointers and a list of texts. A walk starts with GotoStart, advances with
 * GotoNext and ends at a sentinel, ContainerEnd or ContainerEndText, because null is a legal
 * stored value. The cursor is part of the container, so edits made during a walk have defined
 * effects on it, and these differ between the types. Copies start with their cursors at the end.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/UnitCore/List.h"
#include "Plugins/UnitCore/StringList.h"
#include "Plugins/UnitCore/Table.h"

namespace {

// Only the addresses of these matter, as four distinct non-null pointers. Their contents are never
// read.
int gA, gB, gC, gD;
void* const pA = &gA;
void* const pB = &gB;
void* const pC = &gC;
void* const pD = &gD;

// Moves the table's own text cursor and leaves it at the end, so don't call it in the middle of
// another walk over the same table. The loop compares with ContainerEnd, since a null value must
// not stop it.
std::vector<std::string> WalkTextKeys(cTable& table) {
    std::vector<std::string> keys;
    for (void* v = table.GotoStartT(); v != ContainerEnd(); v = table.GotoNextT())
        keys.push_back(table.GetCurrentKeyT());
    return keys;
}

std::vector<void*> WalkList(cList& list) {
    std::vector<void*> seen;
    for (void* v = list.GotoStartT(); v != ContainerEnd(); v = list.GotoNextT()) seen.push_back(v);
    return seen;
}

}  // namespace

TEST(Table, FindInsertAndOrder) {
    cTable table;
    EXPECT_EQ(table.Find("A"), ContainerEnd());
    table.Insert("NULL", nullptr);
    EXPECT_EQ(table.Find("NULL"), nullptr);  // a stored null is a value, not "absent"
    table.Insert("A", pA);
    // A second insert under an existing key is ignored: the first value stays and the size doesn't
    // grow.
    table.Insert("A", pB);
    EXPECT_EQ(table.Find("A"), pA);
    EXPECT_EQ(table.GetSize(), 2);

    cTable order;
    for (const char* key : {"b", "B", "a", "ab"}) order.Insert(key, pA);
    // Keys are sorted by character code with case respected, so "B" (66) comes before "a" (97),
    // and "a" before the longer "ab".
    EXPECT_EQ(WalkTextKeys(order), (std::vector<std::string>{"B", "a", "ab", "b"}));

    // Number keys are walked separately from text keys and in rising order, here 3 before 7.
    // GetSize counts both kinds: 4 + 2 = 6.
    order.Insert(uint32_t(7), pB);
    order.Insert(uint32_t(3), pC);
    EXPECT_EQ(order.GotoStartN(), pC);
    EXPECT_EQ(order.GetCurrentKeyN(), 3u);
    EXPECT_EQ(order.GotoNextN(), pB);
    EXPECT_EQ(order.GotoNextN(), ContainerEnd());
    EXPECT_TRUE(order.AtEndN());
    EXPECT_EQ(order.GetCurrentKeyN(), kContainerEndKey);
    EXPECT_EQ(order.GetSize(), 6);
}

TEST(Table, EmptyAndFinishedWalksAnswerTheSentinel) {
    cTable table;
    EXPECT_EQ(table.GotoStartT(), ContainerEnd());
    EXPECT_TRUE(table.AtEndT());
    EXPECT_EQ(table.GetCurrentValueT(), ContainerEnd());
    // Compares the pointers, not the characters, so the end of a walk can be told apart from any
    // stored key.
    EXPECT_EQ(table.GetCurrentKeyT(), ContainerEndText());
    // Starts at 5 so the test can see that GetList writes 0 for an empty table and doesn't leave
    // count untouched.
    int32_t count = 5;
    EXPECT_EQ(table.GetList(&count), nullptr);
    EXPECT_EQ(count, 0);

    table.Insert("X", pA);
    EXPECT_EQ(table.GotoStartT(), pA);
    EXPECT_EQ(table.GotoNextT(), ContainerEnd());
    // Stepping again at the end stays there and doesn't wrap round to the start.
    EXPECT_EQ(table.GotoNextT(), ContainerEnd());
    EXPECT_TRUE(table.AtEndT());
}

TEST(Table, GetListGivesTextValuesThenNumberValues) {
    cTable table;
    table.Insert(uint32_t(5), pC);
    table.Insert("y", pB);
    table.Insert("x", pA);
    int32_t count = 0;
    void** list = table.GetList(&count);
    ASSERT_EQ(count, 3);
    // Text values come in key order, so "x" precedes "y" although it was inserted later, and the
    // number entry follows them.
    EXPECT_EQ(list[0], pA);
    EXPECT_EQ(list[1], pB);
    EXPECT_EQ(list[2], pC);
    table.ReleaseList(list);
    // Null is accepted because GetList returns null for an empty table, so callers can release
    // without checking.
    table.ReleaseList(nullptr);
}

// A walk that erases as it goes: the cursor moves on from an erased entry rather than dangling.
TEST(Table, EraseUnderTheCursorMovesItOn) {
    cTable table;
    // Two neighbouring keys, B and C, are erased below. Advancing once too often after an erase
    // would skip C and leave it in the table.
    for (const char* key : {"A", "B", "C", "D"}) table.Insert(key, pA);
    table.Insert(uint32_t(1), pA);
    table.Insert(uint32_t(2), pB);

    std::vector<std::string> kept;
    table.GotoStartT();
    while (!table.AtEndT()) {
        // Copied into a string, so the key used for the erase and in kept doesn't depend on the
        // entry being removed.
        std::string key = table.GetCurrentKeyT();
        if (key == "B" || key == "C") {
            table.Erase(key.c_str());  // now on the next entry
        } else {
            kept.push_back(key);
            table.GotoNextT();
        }
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"A", "D"}));

    table.GotoStartN();
    // The number cursor follows the same rule as the text cursor: it moves from 1 to 2, then to
    // the end once 2 is erased.
    table.Erase(uint32_t(1));
    EXPECT_EQ(table.GetCurrentKeyN(), 2u);
    table.Erase(uint32_t(2));
    EXPECT_TRUE(table.AtEndN());
    table.Erase("missing");
    table.Erase(nullptr);
    // A and D remain. Erasing an unknown key or null changed nothing.
    EXPECT_EQ(table.GetSize(), 2);
}

TEST(Table, CopySharesValuesWithItsCursorsAtTheEnd) {
    cTable table;
    table.Insert("K", pA);
    table.Insert(uint32_t(9), pB);
    table.GotoStartT();
    cTable copy(table);
    // The source's cursor stands on "K", but the copy doesn't take over that position.
    EXPECT_TRUE(copy.AtEndT());
    EXPECT_TRUE(copy.AtEndN());
    EXPECT_EQ(copy.Find("K"), pA);
    // Erasing in the copy leaves the source's entry in place. The values themselves are plain
    // pointers held by both.
    copy.Erase("K");
    EXPECT_EQ(table.Find("K"), pA);  // the keys are the copy's own
    cTable* made = new cTable(table);
    delete made;  // through the interface table
    EXPECT_EQ(table.Find(uint32_t(9)), pB);
}

// One table of list operations and what follows: the list's contents and the cursor.
TEST(List, EditsAndTheCursor) {
    struct sCase {
        const char* why;
        std::vector<void*> start;
        int walkSteps;  // GotoStartT then this many GotoNextT, before the edit
        int erase;      // index to erase, or -100 for an append of pD
        std::vector<void*> after;
        void* cursor;  // GetCurrentKeyT afterwards
    };
    // An erase at a valid index, or at the size itself, sends the cursor to the end. One further
    // out is refused and leaves the cursor where it was. A finished walk rests one past the last
    // element, so a later append puts the new element under the cursor, as in the last case.
    const sCase kCases[] = {
        {"erase first", {pA, pB, pC}, 0, 0, {pB, pC}, ContainerEnd()},
        {"erase at the size changes nothing", {pA, pB, pC}, 0, 3, {pA, pB, pC}, ContainerEnd()},
        {"erase past the size is refused", {pA, pB, pC}, 1, 4, {pA, pB, pC}, pB},
        {"erase below 0 is refused", {pA, pB, pC}, 1, -1, {pA, pB, pC}, pB},
        {"append keeps the cursor's element", {pA, pB, pC}, 1, -100, {pA, pB, pC, pD}, pB},
        {"append after a finished walk is the next element", {pA}, 1, -100, {pA, pD}, pD},
    };
    for (const sCase& c : kCases) {
        SCOPED_TRACE(c.why);
        cList list;
        for (void* p : c.start) list.Append(p);
        list.GotoStartT();
        for (int i = 0; i < c.walkSteps; ++i) list.GotoNextT();
        // -100 marks an append. It has to stay a value that no case uses as an index, because -1
        // is itself tested.
        if (c.erase == -100) {
            list.Append(pD);
        } else {
            list.Erase(c.erase);
        }
        std::vector<void*> contents;
        for (int32_t i = 0; i < list.GetSize(); ++i) contents.push_back(list.Find(i));
        EXPECT_EQ(contents, c.after);
        EXPECT_EQ(list.GetCurrentKeyT(), c.cursor);
    }
}

TEST(List, AppendDuringAWalkIsVisitedAndFindIsBounded) {
    cList list;
    list.Append(pA);
    list.Append(nullptr);
    std::vector<void*> seen;
    for (void* v = list.GotoStartT(); v != ContainerEnd(); v = list.GotoNextT()) {
        seen.push_back(v);
        // Appends just once, on the first element; doing it on each step would never let the walk
        // end. The total is 2 + 64 = 66.
        if (seen.size() == 1)
            for (int i = 0; i < 64; ++i) list.Append(pC);  // grows the array under the walk
    }
    EXPECT_EQ(seen.size(), 66u);
    EXPECT_EQ(seen[1], nullptr);  // a stored null does not end the walk
    EXPECT_EQ(list.GotoNextT(), ContainerEnd());
    EXPECT_TRUE(list.AtEndT());

    // Both neighbours of the valid range 0..size-1 answer the sentinel.
    EXPECT_EQ(list.Find(-1), ContainerEnd());
    EXPECT_EQ(list.Find(list.GetSize()), ContainerEnd());

    int32_t count = 0;
    void** array = list.GetList(&count);
    EXPECT_EQ(count, 66);
    EXPECT_EQ(array[0], pA);
    list.ReleaseList(array);

    cList copy(list);
    EXPECT_TRUE(copy.AtEndT());
    EXPECT_EQ(WalkList(copy).size(), 66u);
    cList empty;
    // count still holds 66 from the earlier call, so the 0 below must have been written by this
    // one.
    EXPECT_EQ(empty.GetList(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(empty.GotoStartT(), ContainerEnd());
}

// Unlike the pointer list, where an erase ends the walk, here the cursor goes to the position of
// the erased text, which now holds the next one.
TEST(StringList, EraseKeepsTheCursorOnTheFollowingText) {
    cStringList list;
    for (const char* text : {"a", "b", "c"}) list.Append(text);
    list.GotoStartT();
    list.Erase(0);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_STREQ(list.GetCurrentKeyT(), "b");
    // The cursor stood on "b", which is still in the list, yet it moves. After an erase it follows
    // the erased index, and index 1 is now past the end.
    list.Erase(1);  // the last one: the cursor is at the end
    EXPECT_EQ(list.GetCurrentKeyT(), ContainerEndText());
    // Indexes outside the list are ignored, so "b" stays.
    list.Erase(5);
    list.Erase(-1);
    EXPECT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list.Find(1), ContainerEndText());
    EXPECT_EQ(list.Find(-1), ContainerEndText());
}

TEST(StringList, TextsStayPutAndCopiesAreTheirOwn) {
    cStringList list;
    list.Append("first");
    // A null text is stored as an empty one and still counts as an element, so Find(1) gives ""
    // and not the sentinel.
    list.Append(nullptr);
    const char* first = list.Find(0);
    for (int i = 0; i < 100; ++i) list.Append("more");
    // Compares addresses: growing the list must not move texts already stored, since callers may
    // keep the pointers.
    EXPECT_EQ(list.Find(0), first);  // a pointer from Find outlives later appends
    EXPECT_STREQ(list.Find(1), "");

    cStringList copy(list);
    EXPECT_EQ(copy.GetCurrentKeyT(), ContainerEndText());
    EXPECT_STREQ(copy.GotoStartT(), "first");
    // The copy has its own storage for the same text, so its pointers differ from the source's.
    EXPECT_NE(copy.Find(0), first);
    // Assigning an empty list replaces the old contents, and a walk then ends at once.
    copy = cStringList();
    EXPECT_EQ(copy.GotoStartT(), ContainerEndText());
    EXPECT_EQ(copy.GotoNextT(), ContainerEndText());
}
