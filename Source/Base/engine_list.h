#pragma once
// The engine's one collection: a circular, doubly linked list of untyped data pointers. A list
// is named by its sentinel node, whose `data` points to the sentinel itself; an empty list's
// sentinel links to itself. The list owns its nodes, never the data.
//
// Walk from the sentinel's `next` until the sentinel comes round again; fetch `next` before
// removing the current node. A list is used on one thread at a time.

struct sList_node {
    sList_node* next;
    sList_node* prev;
    void* data;
};

// Non-zero when `a` goes before `b`.
using list_compare_fn = int (*)(void* a, void* b);

sList_node* list_create();                                 // null when memory runs out
sList_node* list_add_head(void* data, sList_node* where);  // right after `where`; null: no memory
sList_node* list_add_tail(void* data, sList_node* where);  // right before `where`; null: no memory
void list_remove_node(sList_node* node);                   // null does nothing
void list_remove(void* data, sList_node* list);            // the first node holding `data`
void* list_pop(sList_node* list);                          // null when empty
bool list_contains(const void* data, const sList_node* list);
void list_add_unique(void* data, sList_node* list);  // at the front, unless already in
void list_clear(sList_node* list);                   // only a sentinel; keeps it, empty
void list_destroy(sList_node* list);                 // only a sentinel; frees it too

// Stable: equal elements keep their order. Returns the new first node.
sList_node* list_sort(sList_node* list, list_compare_fn compare);
