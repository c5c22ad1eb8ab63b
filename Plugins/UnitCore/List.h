#pragma once
// A growing array of untyped pointers with one walking cursor. The list does not own the
// pointed-to objects. The cursor is a position, so it stays usable when the list grows or
// shrinks; a missing element and the end of a walk answer ContainerEnd().
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Plugins/UnitCore/ContainerEnd.h"
#include "Plugins/UnitCore/UnitCoreApi.h"

class UNITCORE_API cList {
  public:
    cList();
    // A copy holds the same pointers; its cursor stands at the end until GotoStartT.
    cList(const cList& other);
    cList& operator=(const cList& other);
    ~cList();

    void* Find(int32_t index) const;  // ContainerEnd() outside 0 .. size - 1
    void Append(void* element);       // the cursor does not move
    // Removes the element and puts the cursor at the end; an index outside 0 .. size - 1
    // changes nothing (the size itself only moves the cursor to the end).
    void Erase(int32_t index);

    void* GotoStartT();
    void* GotoNextT();
    bool AtEndT() const;
    void* GetCurrentKeyT() const;  // the element under the cursor, or ContainerEnd()

    int32_t GetSize() const;
    // A new array of the elements in order; null and 0 when empty. Give back with ReleaseList.
    void** GetList(int32_t* count) const;
    void ReleaseList(void* list);  // null is ignored

  private:
    std::vector<void*> mItems;
    size_t mCursor = 0;
};
