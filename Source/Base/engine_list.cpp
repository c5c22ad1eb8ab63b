// Engine list: nodes come from the block allocator.
#include "Source/Base/engine_list.h"

#include "Source/Base/block.h"

namespace {

// Works because list_create makes a sentinel's data its own address, so an element must never hold
// its own node's address as data.
bool is_sentinel(const sList_node* node) {
    return node && node->data == node;
}

// The links stay unset; the caller must fill in both before the node is used.
sList_node* new_node(void* data) {
    auto* node = static_cast<sList_node*>(block_alloc(sizeof(sList_node)));
    if (node) node->data = data;
    return node;
}

// A freed node no longer looks like anything, not even a sentinel.
void free_node(sList_node* node) {
    node->data = nullptr;
    block_free(node, sizeof(sList_node));
}

// No end cases are needed in a circle: removing the only node leaves the sentinel's next and prev
// both pointing to the sentinel.
void unlink(sList_node* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

void free_all_nodes(sList_node* list) {
    sList_node* node = list->next;
    while (node != list) {
        // Read before the free, because block_free writes its free-list link over the node's first
        // bytes, where next lives.
        sList_node* next = node->next;
        free_node(node);
        node = next;
    }
    list->next = list;
    list->prev = list;
}

}  // namespace

sList_node* list_create() {
    auto* list = static_cast<sList_node*>(block_alloc(sizeof(sList_node)));
    if (!list) return nullptr;
    list->next = list;
    list->prev = list;
    list->data = list;
    return list;
}

// Given the sentinel, this adds at the front; given any other node, it inserts after that one. A
// failed allocation leaves the list as it was.
sList_node* list_add_head(void* data, sList_node* where) {
    sList_node* node = new_node(data);
    if (!node) return nullptr;
    // Both old neighbours are reached through where->next, so that link must be the last one
    // changed.
    node->prev = where;
    node->next = where->next;
    where->next->prev = node;
    where->next = node;
    return node;
}

// Given the sentinel, whose prev is the last node, this appends at the end.
sList_node* list_add_tail(void* data, sList_node* where) {
    sList_node* node = new_node(data);
    if (!node) return nullptr;
    node->next = where;
    node->prev = where->prev;
    where->prev->next = node;
    where->prev = node;
    return node;
}

void list_remove_node(sList_node* node) {
    if (!node) return;
    unlink(node);
    free_node(node);
}

void list_remove(void* data, sList_node* list) {
    for (sList_node* node = list->next; node != list; node = node->next) {
        if (node->data == data) {
            list_remove_node(node);
            // Must leave here: the loop step would read next from the freed node.
            return;
        }
    }
}

void* list_pop(sList_node* list) {
    sList_node* node = list->next;
    if (node == list) return nullptr;
    // Saved first, since free_node clears the field. A stored null pointer comes back looking like
    // an empty list.
    void* data = node->data;
    list_remove_node(node);
    return data;
}

// Compares addresses, not what they point to, and walks the whole list when nothing matches.
bool list_contains(const void* data, const sList_node* list) {
    for (const sList_node* node = list->next; node != list; node = node->next) {
        if (node->data == data) return true;
    }
    return false;
}

void list_add_unique(void* data, sList_node* list) {
    if (!list_contains(data, list)) list_add_head(data, list);
}

void list_clear(sList_node* list) {
    // Null and ordinary nodes are refused; without this check the walk would treat an element as
    // the list's end and free the real sentinel.
    if (!is_sentinel(list)) return;
    free_all_nodes(list);
}

void list_destroy(sList_node* list) {
    if (!is_sentinel(list)) return;
    free_all_nodes(list);
    free_node(list);
}

// A bottom-up merge sort over the `next` chain: no recursion, so long or already ordered lists
// cost n log n compares and no stack. When runs merge, the later element goes first only when
// the callback says it goes before the earlier one, so equal elements keep their order.
sList_node* list_sort(sList_node* list, list_compare_fn compare) {
    if (!list) return nullptr;
    if (list->next == list) return list->next;

    sList_node* head = list->next;
    // Cuts the circle so that null ends the chain. Until the relinking at the end the list is not
    // circular, so the callback must not walk or change it.
    list->prev->next = nullptr;

    // Runs of 1, 2, 4 and so on are merged in pairs. With an ascending callback, 3, 1, 2 becomes
    // 1, 3, 2 after the first pass (two merges) and 1, 2, 3 after the second (one merge, so it
    // stops).
    for (long run = 1;; run *= 2) {
        sList_node* p = head;
        sList_node* tail = nullptr;
        head = nullptr;
        long merges = 0;
        while (p) {
            ++merges;
            sList_node* q = p;
            // Counts the first run while moving q to the start of the second; near the chain's end
            // it may be shorter than run.
            long p_size = 0;
            while (p_size < run && q) {
                ++p_size;
                q = q->next;
            }
            // Only an upper limit: the second run also ends where q becomes null.
            long q_size = run;
            while (p_size > 0 || (q_size > 0 && q)) {
                sList_node* take;
                if (p_size == 0) {
                    take = q;
                    q = q->next;
                    --q_size;
                } else if (q_size == 0 || !q || compare(q->data, p->data) == 0) {
                    take = p;
                    p = p->next;
                    --p_size;
                } else {
                    take = q;
                    q = q->next;
                    --q_size;
                }
                if (tail)
                    tail->next = take;
                else
                    head = take;
                tail = take;
            }
            // q has passed both runs, so it stands at the next pair.
            p = q;
        }
        tail->next = nullptr;
        // A single merge covered the whole chain, so it is sorted.
        if (merges <= 1) break;
    }

    // The merges kept only next up to date, so prev is rebuilt here and the circle closed through
    // the sentinel.
    sList_node* prev = list;
    for (sList_node* node = head; node; node = node->next) {
        node->prev = prev;
        prev->next = node;
        prev = node;
    }
    prev->next = list;
    list->prev = prev;
    return list->next;
}
