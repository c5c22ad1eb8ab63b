/*
 * Keeps command pointers in a doubly linked list and inserts and removes them at a cursor. The
 * Goto methods place the cursor; InsertBefore, InsertAfter and RemoveCurrent work where it stands
 * and then move it, so callers position it first. Nodes come from the heap or from a fixed array,
 * chosen by the constructor and kept in mHeapNodes, which tells FreeNode how to give a node back.
 */
#include "Plugins/UnitAI/AIList.h"

cAIList::cAIList(int32_t poolSize)
    : mHeapNodes(poolSize > 0 ? 0 : 1), mPoolSize(poolSize > 0 ? poolSize : 0) {
    if (mPoolSize > 0) mPool = new sAIListNode[mPoolSize]();
}

cAIList::~cAIList() {
    Destroy();
}

sAICommand* cAIList::GotoFirst() {
    mCursor = mFirst;
    return Current();
}

sAICommand* cAIList::GotoLast() {
    mCursor = mLast;
    return Current();
}

sAICommand* cAIList::GotoNext() {
    if (mCursor) mCursor = mCursor->next;
    return Current();
}

sAICommand* cAIList::GotoPrevious() {
    if (mCursor) mCursor = mCursor->previous;
    return Current();
}

sAICommand* cAIList::Current() const {
    return mCursor ? mCursor->entry : nullptr;
}

sAIListNode* cAIList::NewNode(sAICommand* entry) {
    sAIListNode* node = nullptr;
    if (mHeapNodes) {
        node = new sAIListNode{};
    } else {
        // A linear search for a free slot; the reset below clears links left by the slot's last
        // use.
        for (int32_t i = 0; i < mPoolSize && !node; ++i)
            if (!mPool[i].inUse) node = &mPool[i];
        if (!node) return nullptr;
        *node = sAIListNode{};
    }
    node->entry = entry;
    node->inUse = 1;
    return node;
}

void cAIList::FreeNode(sAIListNode* node) {
    if (mHeapNodes)
        delete node;
    else
        node->inUse = 0;
}

bool cAIList::InsertBefore(sAICommand* entry) {
    sAIListNode* node = NewNode(entry);
    if (!node) return false;
    // After GotoNext has run off the end the cursor is null, so the entry goes to the front, not
    // the back.
    sAIListNode* at = mCursor ? mCursor : mFirst;
    if (!at) {
        mFirst = mLast = node;
    } else {
        node->next = at;
        node->previous = at->previous;
        if (at->previous)
            at->previous->next = node;
        else
            mFirst = node;
        at->previous = node;
    }
    mCursor = node;
    return true;
}

bool cAIList::InsertAfter(sAICommand* entry) {
    sAIListNode* node = NewNode(entry);
    if (!node) return false;
    sAIListNode* at = mCursor ? mCursor : mLast;
    if (!at) {
        mFirst = mLast = node;
    } else {
        node->previous = at;
        node->next = at->next;
        if (at->next)
            at->next->previous = node;
        else
            mLast = node;
        at->next = node;
    }
    mCursor = node;
    return true;
}

sAICommand* cAIList::RemoveCurrent() {
    sAIListNode* node = mCursor;
    if (!node) return nullptr;
    if (node->previous)
        node->previous->next = node->next;
    else
        mFirst = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        mLast = node->previous;
    // The links are read before FreeNode, which may delete the node. Taking out the only node
    // leaves the cursor null.
    mCursor = node->next ? node->next : node->previous;
    sAICommand* entry = node->entry;
    FreeNode(node);
    return entry;
}

bool cAIList::Remove(sAICommand* entry) {
    for (sAIListNode* node = mFirst; node; node = node->next) {
        if (node->entry == entry) {
            mCursor = node;
            RemoveCurrent();
            return true;
        }
    }
    return false;
}

void cAIList::Walk(int32_t (*visit)(sAICommand* entry, void* context), void* context) {
    if (!visit) return;
    for (sAIListNode* node = mFirst; node;) {
        // Read before the call, so visit may remove its own entry; removing the following one
        // would leave next pointing at a freed node.
        sAIListNode* next = node->next;
        if (visit(node->entry, context) < 0) return;
        node = next;
    }
}

void cAIList::Destroy() {
    while (mFirst) {
        mCursor = mFirst;
        RemoveCurrent();
    }
    mCursor = mLast = nullptr;
    delete[] mPool;
    mPool = nullptr;
    mPoolSize = 0;
    // From here on the list takes heap nodes: the pool is gone, and later insertions no longer
    // meet its limit.
    mHeapNodes = 1;
}
