#pragma once
// The container of a command stack: a doubly linked list with a cursor. The AI allocates its
// nodes singly; a list made with a pool size takes its nodes from a fixed pool instead and
// refuses an insertion when every pool node is in use. The list never owns the entries.
#include <cstdint>

#include "Plugins/UnitAI/UnitAIApi.h"

struct sAICommand;

struct sAIListNode {
    sAIListNode* next;
    sAIListNode* previous;
    sAICommand* entry;
    int32_t inUse;
};

class UNITAI_API cAIList {
  public:
    explicit cAIList(int32_t poolSize = 0);  // 0: nodes from the heap
    ~cAIList();
    cAIList(const cAIList&) = delete;
    cAIList& operator=(const cAIList&) = delete;

    // Each moves the cursor and returns the entry there; null past either end or when empty.
    sAICommand* GotoFirst();
    sAICommand* GotoLast();
    sAICommand* GotoNext();
    sAICommand* GotoPrevious();
    sAICommand* Current() const;
    // The new node becomes the cursor. Without a cursor, before means at the front and after at
    // the back. False: the pool is full (the entry is not in the list).
    bool InsertBefore(sAICommand* entry);
    bool InsertAfter(sAICommand* entry);
    // Takes the cursor's node out; the cursor moves to the next node, or the previous one when
    // there is no next. Returns the entry that was there, or null.
    sAICommand* RemoveCurrent();
    bool Remove(sAICommand* entry);  // false: not in the list
    // Calls visit for every entry from the first until it returns a negative value.
    void Walk(int32_t (*visit)(sAICommand* entry, void* context), void* context);
    void Destroy();  // removes every node and frees the pool
    bool IsEmpty() const { return mFirst == nullptr; }

  private:
    sAIListNode* NewNode(sAICommand* entry);
    void FreeNode(sAIListNode* node);

    int32_t mHeapNodes;
    int32_t mPoolSize;
    sAIListNode* mPool = nullptr;
    sAIListNode* mCursor = nullptr;
    sAIListNode* mFirst = nullptr;
    sAIListNode* mLast = nullptr;
};
