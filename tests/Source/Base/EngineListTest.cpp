/*
 * Exercises a circular doubly linked list whose handle is a sentinel node, so a walk ends when it
 * comes back to the handle. Nodes come from the block allocator and hold only a pointer to data
 * that the tests own. The checks compare the forward order of those pointers with the expected
 * one, and a second walk backwards catches broken links. Sorting is measured against a simple tree
 * model that defines where equal elements must end up.
 */
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Base/block.h"
#include "Source/Base/engine_list.h"

namespace {

class EngineListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        block_setup();
        block_reset_for_tests();
        mList = list_create();
        ASSERT_NE(mList, nullptr);
    }
    void TearDown() override {
        // The list goes before the reset because its nodes live in the allocator's memory.
        list_destroy(mList);
        block_reset_for_tests();
    }

    std::vector<void*> Data() const {
        std::vector<void*> out;
        for (sList_node* n = mList->next; n != mList; n = n->next) out.push_back(n->data);
        return out;
    }
    // Walks backwards too, so a broken `prev` link shows.
    void ExpectLinksConsistent() const {
        std::vector<void*> backwards;
        // Each item is put in front, so an intact chain gives the same order as Data().
        for (sList_node* n = mList->prev; n != mList; n = n->prev)
            backwards.insert(backwards.begin(), n->data);
        EXPECT_EQ(backwards, Data());
    }

    sList_node* mList = nullptr;
    int mValue[8] = {0, 1, 2, 3, 4, 5, 6, 7};
};

TEST_F(EngineListTest, EmptyListIsASentinelOfItself) {
    EXPECT_EQ(mList->next, mList);
    EXPECT_EQ(mList->prev, mList);
    EXPECT_EQ(mList->data, mList);
    EXPECT_EQ(list_pop(mList), nullptr);
}

// list_add_tail inserts right before the given node and list_add_head right after it; given the
// sentinel, that is the end or the start of the list. The order grows 1; 1 3; 0 1 3; 0 1 2 3; 0 1
// 2 3 4.
TEST_F(EngineListTest, AddsGoBeforeOrAfterTheGivenNode) {
    list_add_tail(&mValue[1], mList);
    sList_node* three = list_add_tail(&mValue[3], mList);
    list_add_head(&mValue[0], mList);
    list_add_tail(&mValue[2], three);  // right before 3
    list_add_head(&mValue[4], three);  // right after 3
    EXPECT_EQ(Data(),
              (std::vector<void*>{&mValue[0], &mValue[1], &mValue[2], &mValue[3], &mValue[4]}));
    ExpectLinksConsistent();
}

TEST_F(EngineListTest, RemovePopContainsAndAddUnique) {
    for (int i : {1, 2, 1, 3}) list_add_tail(&mValue[i], mList);

    list_remove(&mValue[7], mList);  // not there: nothing changes
    EXPECT_EQ(Data().size(), 4u);
    list_remove(&mValue[1], mList);  // only the first of two
    EXPECT_EQ(Data(), (std::vector<void*>{&mValue[2], &mValue[1], &mValue[3]}));
    EXPECT_TRUE(list_contains(&mValue[1], mList));
    EXPECT_FALSE(list_contains(&mValue[0], mList));

    // 3 is already there and keeps its place; 5 is new and goes to the front, where list_pop takes
    // it next.
    list_add_unique(&mValue[3], mList);
    list_add_unique(&mValue[5], mList);
    EXPECT_EQ(Data(), (std::vector<void*>{&mValue[5], &mValue[2], &mValue[1], &mValue[3]}));

    EXPECT_EQ(list_pop(mList), &mValue[5]);
    EXPECT_EQ(Data(), (std::vector<void*>{&mValue[2], &mValue[1], &mValue[3]}));
    list_remove_node(nullptr);
    ExpectLinksConsistent();
}

TEST_F(EngineListTest, ClearAndDestroyIgnoreOrdinaryNodes) {
    sList_node* first = list_add_tail(&mValue[1], mList);
    list_add_tail(&mValue[2], mList);
    // An ordinary node is no list handle, so both calls must leave it and its neighbours alone.
    list_clear(first);
    list_destroy(first);
    EXPECT_EQ(Data(), (std::vector<void*>{&mValue[1], &mValue[2]}));

    list_clear(mList);
    EXPECT_TRUE(Data().empty());
    EXPECT_EQ(mList->data, mList);
    list_add_tail(&mValue[3], mList);  // still usable after clearing
    EXPECT_EQ(Data(), (std::vector<void*>{&mValue[3]}));
}

TEST_F(EngineListTest, RemovingDuringAWalkIsSafeWhenNextIsFetchedFirst) {
    for (int i = 0; i < 8; ++i) list_add_tail(&mValue[i], mList);
    for (sList_node* n = mList->next; n != mList;) {
        // The removed node must not be read afterwards, so its successor is saved first.
        sList_node* next = n->next;
        if (*static_cast<int*>(n->data) % 2 == 0) list_remove_node(n);
        n = next;
    }
    EXPECT_EQ(Data(), (std::vector<void*>{&mValue[1], &mValue[3], &mValue[5], &mValue[7]}));
    ExpectLinksConsistent();
}

TEST_F(EngineListTest, NoMemoryLeavesTheListUnchanged) {
    list_add_tail(&mValue[1], mList);
    // 0 lets no further allocation succeed, and -1 turns this off again.
    block_fail_after_for_tests(0);
    EXPECT_EQ(list_create(), nullptr);
    EXPECT_EQ(list_add_head(&mValue[2], mList), nullptr);
    EXPECT_EQ(list_add_tail(&mValue[3], mList), nullptr);
    block_fail_after_for_tests(-1);
    EXPECT_EQ(Data(), (std::vector<void*>{&mValue[1]}));
    ExpectLinksConsistent();
}

struct sItem {
    int key;
    int order;  // insertion order, to see stability
};

int key_less(void* a, void* b) {
    return static_cast<sItem*>(a)->key < static_cast<sItem*>(b)->key;
}
// Non-zero also for equal keys, so a later element goes before an earlier equal one: ties come out
// in reverse order of insertion.
int key_less_or_equal(void* a, void* b) {
    return static_cast<sItem*>(a)->key <= static_cast<sItem*>(b)->key;
}
int key_greater(void* a, void* b) {
    return static_cast<sItem*>(a)->key > static_cast<sItem*>(b)->key;
}

TEST_F(EngineListTest, SortIsStableAndKeepsTheNodes) {
    sItem items[] = {{3, 0}, {1, 1}, {2, 2}, {1, 3}};
    std::vector<sList_node*> nodes;
    for (auto& item : items) nodes.push_back(list_add_tail(&item, mList));

    // The keys 3, 1, 2, 1 must become 1, 1, 2, 3 with the two ones in insertion order. Comparing
    // node pointers shows that the nodes are relinked; moving the data between them would fail.
    EXPECT_EQ(list_sort(mList, key_less), nodes[1]);
    std::vector<sList_node*> sorted;
    for (sList_node* n = mList->next; n != mList; n = n->next) sorted.push_back(n);
    EXPECT_EQ(sorted, (std::vector<sList_node*>{nodes[1], nodes[3], nodes[2], nodes[0]}));
    ExpectLinksConsistent();
}

TEST_F(EngineListTest, SortOfAnEmptyListChangesNothing) {
    EXPECT_EQ(list_sort(mList, key_less), mList);
    EXPECT_EQ(mList->next, mList);
    EXPECT_EQ(mList->prev, mList);
}

// The order a binary-tree insertion sort gives: each element goes right of (before) a tree
// node when the callback answers non-zero for (element, node), else left; the tree is read
// right, node, left.
std::vector<sItem*> tree_sort_order(const std::vector<sItem*>& in, list_compare_fn compare) {
    struct sTree_node {
        int left = -1;
        int right = -1;
    };
    // Node x stands for in[x], with element 0 as the root, and -1 marks a missing child.
    std::vector<sTree_node> tree(in.size());
    for (size_t x = 1; x < in.size(); ++x) {
        int t = 0;
        for (;;) {
            int& branch = compare(in[x], in[t]) ? tree[t].right : tree[t].left;
            if (branch < 0) {
                branch = int(x);
                break;
            }
            t = branch;
        }
    }
    std::vector<sItem*> out;
    std::function<void(int)> flatten = [&](int t) {
        if (t < 0) return;
        flatten(tree[t].right);
        out.push_back(in[t]);
        flatten(tree[t].left);
    };
    if (!in.empty()) flatten(0);
    return out;
}

TEST_F(EngineListTest, SortGivesTheTreeInsertionOrder) {
    std::mt19937 random(99);
    const struct {
        const char* name;
        list_compare_fn compare;
    } kCompares[] = {
        {"less", key_less}, {"less or equal", key_less_or_equal}, {"greater", key_greater}};
    for (const auto& c : kCompares) {
        for (int size : {1, 2, 7, 64, 300}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size));
            std::vector<sItem> items(size);
            std::vector<sItem*> in;
            // The nodes still point into the items of the previous round, which no longer exist,
            // so they are dropped before new ones are added.
            list_clear(mList);
            for (int i = 0; i < size; ++i) {
                // There are only ten different keys, so from 64 elements on ties are certain and
                // their order is tested too.
                items[i] = {int(random() % 10), i};
                in.push_back(&items[i]);
                list_add_tail(&items[i], mList);
            }
            list_sort(mList, c.compare);
            std::vector<sItem*> got;
            for (void* d : Data()) got.push_back(static_cast<sItem*>(d));
            EXPECT_EQ(got, tree_sort_order(in, c.compare));
            ExpectLinksConsistent();
        }
    }
}

// An ordered input is the worst case for a tree: it must neither take quadratic time nor
// recurse once per element.
TEST_F(EngineListTest, SortOfALongOrderedListIsFine) {
    const int kCount = 100000;
    std::vector<sItem> items(kCount);
    for (int i = 0; i < kCount; ++i) {
        items[i] = {i, i};
        list_add_tail(&items[i], mList);
    }
    // The keys rise from 0 to 99999 and key_greater sends each new one right of the last, so a
    // plain tree would be a chain 100000 deep.
    list_sort(mList, key_greater);
    int expected = kCount - 1;
    for (sList_node* n = mList->next; n != mList; n = n->next, --expected) {
        ASSERT_EQ(static_cast<sItem*>(n->data)->key, expected);
    }
    EXPECT_EQ(expected, -1);
    // Only the last link is checked from behind, as ExpectLinksConsistent inserts at the front of
    // a vector and would take quadratic time here.
    EXPECT_EQ(static_cast<sItem*>(mList->prev->data)->key, 0);
}

}  // namespace
