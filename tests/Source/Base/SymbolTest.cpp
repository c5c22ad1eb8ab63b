/*
 * Exercises a table that turns a name into a symbol record and gives the same record back for
 * later lookups, whatever the letter case. Its memory comes from the block allocator, which must
 * be set up first and reset only after the symbols are tidied up. A symbol holds cells, each a tag
 * with a value wide enough for a pointer. A failed allocation ends in stop, which the tests catch
 * to compare the message.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Source/Base/block.h"
#include "Source/Base/stop.h"
#include "Source/Base/symbol.h"
#include "tests/support/FatalCapture.h"

namespace {

class SymbolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        block_setup();
        block_reset_for_tests();
        stop_reset_for_tests();
        symbol_setup();
    }
    void TearDown() override {
        // A test may have ended while allocations were set to fail, so this is undone before
        // anything else runs.
        block_fail_after_for_tests(-1);
        symbol_tidyup();
        block_reset_for_tests();
    }
};

bool is_nil(sCell cell) {
    return cell.tag == CELL_NIL && cell.value == cell_nil().value;
}

TEST_F(SymbolTest, OneSymbolForEveryLetterCaseKeepingTheFirstSpelling) {
    sSymbol* first = getsym("Reset");
    EXPECT_EQ(getsym("reset"), first);
    EXPECT_EQ(getsym("RESET"), first);
    EXPECT_STREQ(first->name, "Reset");
}

TEST_F(SymbolTest, NamesWithTheSameCharacterSumStayDistinct) {
    // Both names add up to 97 + 98 = 195, so a hash made from the sum cannot tell them apart; the
    // names themselves must be compared.
    sSymbol* ab = getsym("ab");
    sSymbol* ba = getsym("ba");
    EXPECT_NE(ab, ba);
    EXPECT_EQ(getsym("AB"), ab);
    EXPECT_EQ(getsym("bA"), ba);
    EXPECT_STREQ(ba->name, "ba");
}

TEST_F(SymbolTest, NamesLongerThan32CharactersAreNeverFound) {
    const std::string name32(32, 'q');
    const std::string name33(33, 'q');
    EXPECT_EQ(getsym(name32.c_str()), getsym(name32.c_str()));
    // A 33-character name gets a new symbol at each call, though the record keeps the whole name.
    sSymbol* once = getsym(name33.c_str());
    sSymbol* again = getsym(name33.c_str());
    EXPECT_NE(once, again);
    EXPECT_STREQ(again->name, name33.c_str());
    // Differing only after the 32nd character does not make them equal either.
    EXPECT_NE(getsym((name32 + "x").c_str()), getsym((name32 + "y").c_str()));
}

TEST_F(SymbolTest, FreshSymbolHoldsNilCellsAndNoMethod) {
    sSymbol* s = getsym("fire_gun");
    EXPECT_TRUE(is_nil(s->value));
    EXPECT_TRUE(is_nil(s->class_cell));
    EXPECT_TRUE(is_nil(s->third));
    EXPECT_EQ(s->method.tag, CELL_INTEGER);
    // An integer cell of 0 stands for no method, unlike the other cells, which start as nil.
    EXPECT_EQ(cell_value(s->method), 0);

    sSymbol* nil = getsym("NIL");
    // The value of a nil cell is the address of the symbol NIL itself.
    EXPECT_EQ(reinterpret_cast<intptr_t>(nil), cell_nil().value);
    EXPECT_TRUE(is_nil(nil->value));
    EXPECT_EQ(nil->method.tag, CELL_INTEGER);
}

TEST_F(SymbolTest, TrueAndCloseHoldThemselvesAfterTheSecondStep) {
    EXPECT_TRUE(is_nil(getsym("t")->value));
    // Until this second step t holds nil; afterwards t and ")" hold cells that point back to their
    // own symbols.
    symbol_setup_constants();
    for (const char* name : {"t", ")"}) {
        SCOPED_TRACE(name);
        sSymbol* s = getsym(name);
        EXPECT_EQ(s->value.tag, CELL_SYMBOL);
        EXPECT_EQ(s->value.value, reinterpret_cast<intptr_t>(s));
    }
}

TEST_F(SymbolTest, CellsCarryPointersWhole) {
    sCell symbol = cell_symbol("Mobile");
    EXPECT_EQ(symbol.tag, CELL_SYMBOL);
    EXPECT_EQ(reinterpret_cast<sSymbol*>(cell_value(symbol)), getsym("mobile"));

    int class_record = 0;
    sCell klass = cell_class(&class_record);
    EXPECT_EQ(klass.tag, CELL_CLASS);
    EXPECT_EQ(reinterpret_cast<int*>(cell_value(klass)), &class_record);
}

// High bytes count as negative codes; a sum below zero must still pick a real bucket.
TEST_F(SymbolTest, BytesAbove127AreHashedIntoTheTable) {
    // As signed bytes, "\xff" sums to -1 and five "\x80" to -640. In C++ a remainder of such a sum
    // can be negative too, and as an index it would fall outside the table.
    const std::string names[] = {"\xff", "\x80\x80\x80\x80\x80", "a\xe9t\xe9", "\x81\xfe"};
    sSymbol* made[4];
    for (int i = 0; i < 4; ++i) made[i] = getsym(names[i].c_str());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(getsym(names[i].c_str()), made[i]);
        for (int j = 0; j < i; ++j) EXPECT_NE(made[i], made[j]);
    }
}

TEST_F(SymbolTest, MisuseWarnsAndTidyUpAllowsANewSetUp) {
    sSymbol* before = getsym("wing");
    debug_log_clear();
    symbol_setup();  // second set-up keeps the table
    EXPECT_EQ(getsym("wing"), before);
    EXPECT_EQ(debug_log_recent().size(), 1u);

    symbol_tidyup();
    EXPECT_EQ(getsym("wing"), nullptr);
    EXPECT_EQ(debug_log_recent().size(), 2u);
    symbol_setup();
    sSymbol* after = getsym("Wing");
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ(after->name, "Wing");
}

TEST_F(SymbolTest, AllocationFailuresStopWithTheirMessages) {
    // getsym takes the record, its name, the table entry and the entry's name, in that order.
    const struct {
        long allocations_left;
        const char* message;
    } kCases[] = {{0, "Failed to block_alloc symbol rudder\n"},
                  {1, "Failed to block_alloc string size rudder\n"},
                  {2, "Failed to block_alloc hash entry\n"},
                  {3, "Failed to block_alloc string size rudder\n"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.allocations_left);
        // The number is how many allocations still succeed: with 2, the record and its name are
        // made and the table entry fails. A failed attempt must not leave rudder in the table, or
        // the next row would find it and allocate nothing.
        block_fail_after_for_tests(c.allocations_left);
        EXPECT_EQ(StopMessageOf([] { getsym("rudder"); }), c.message);
        block_fail_after_for_tests(-1);
    }

    // With a table in place symbol_setup only warns, so the table is removed first to make it
    // allocate the nil symbol.
    symbol_tidyup();
    block_fail_after_for_tests(0);
    EXPECT_EQ(StopMessageOf([] { symbol_setup(); }), "Failed to alloc nil symbol");
    block_fail_after_for_tests(-1);
    symbol_setup();
}

}  // namespace
