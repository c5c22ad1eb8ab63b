#pragma once
// A growing array of 8-bit texts, each owned by the list, with one walking cursor (a position,
// so it stays usable when the list grows or shrinks). A text stays where it is until it is
// erased, so a pointer from Find survives later appends. A missing text and the end of a walk
// answer ContainerEndText().
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Plugins/UnitCore/ContainerEnd.h"
#include "Plugins/UnitCore/UnitCoreApi.h"

class UNITCORE_API cStringList {
  public:
    cStringList();
    // A copy holds its own texts; its cursor stands at the end until GotoStartT.
    cStringList(const cStringList& other);
    cStringList& operator=(const cStringList& other);
    ~cStringList();

    const char* Find(int32_t index) const;  // ContainerEndText() outside 0 .. size - 1
    void Append(const char* text);          // a copy; null is taken as ""; the cursor stays
    // Removes the text; the cursor stands at the index, on the text that followed. An index
    // outside 0 .. size - 1 changes nothing (the size itself only moves the cursor there).
    void Erase(int32_t index);

    const char* GotoStartT();
    const char* GotoNextT();
    const char* GetCurrentKeyT() const;

    int32_t GetSize() const;

  private:
    void CopyFrom(const cStringList& other);

    std::vector<std::unique_ptr<char[]>> mTexts;
    size_t mCursor = 0;
};
