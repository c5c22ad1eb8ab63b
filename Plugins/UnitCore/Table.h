#pragma once
// A table with two independent key spaces: text keys (compared byte by byte, case included)
// and 32-bit number keys, each walked in ascending key order with its own cursor. The table
// never owns the values. A missing key and the end of a walk answer ContainerEnd().
#include <cstdint>
#include <map>
#include <string>

#include "Plugins/UnitCore/ContainerEnd.h"
#include "Plugins/UnitCore/UnitCoreApi.h"

class UNITCORE_API cTable {
  public:
    cTable();
    // A copy shares the values; its cursors stand at the end until GotoStartT/GotoStartN.
    cTable(const cTable& other);
    cTable& operator=(const cTable& other);
    virtual ~cTable();

    void* Find(const char* key) const;
    void* Find(uint32_t key) const;
    // A key already present keeps its value; the new one is dropped.
    void Insert(const char* key, void* value);
    void Insert(uint32_t key, void* value);
    // Erasing the entry under a cursor moves that cursor on to the next entry, so a walk can
    // erase as it goes.
    void Erase(const char* key);
    void Erase(uint32_t key);

    void* GotoStartT();  // the first value, or ContainerEnd() when there is none
    void* GotoNextT();   // the next value, or ContainerEnd() once the walk is over
    bool AtEndT() const;
    void* GetCurrentValueT() const;      // ContainerEnd() at the end
    const char* GetCurrentKeyT() const;  // ContainerEndText() at the end

    void* GotoStartN();
    void* GotoNextN();
    bool AtEndN() const;
    void* GetCurrentValueN() const;
    uint32_t GetCurrentKeyN() const;  // kContainerEndKey at the end

    int32_t GetSize() const;  // entries of both key spaces
    // A new array of the text values in key order, then the number values; null and 0 when
    // the table is empty. Give it back with ReleaseList.
    void** GetList(int32_t* count) const;
    void ReleaseList(void* list);  // null is ignored

  private:
    using tTextMap = std::map<std::string, void*>;
    using tNumberMap = std::map<uint32_t, void*>;
    tTextMap mText;
    tNumberMap mNumbers;
    tTextMap::iterator mTextCursor;
    tNumberMap::iterator mNumberCursor;
};
