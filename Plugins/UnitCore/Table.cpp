/*
 * Maps text or number keys to opaque pointers, using two ordered maps that do not affect each
 * other. Each map has a single cursor stored in the table itself, so two walks over the same key
 * space at once would disturb each other. A cursor is an iterator into this object's own map,
 * which is why copying, assigning and erasing all have to deal with it.
 */
#include "Plugins/UnitCore/Table.h"

#include <cstddef>

cTable::cTable() : mTextCursor(mText.end()), mNumberCursor(mNumbers.end()) {}

// An iterator belongs to the map it came from, so the other table's cursors cannot be taken over.
// The maps are declared before the cursors and so are built first, which end() relies on.
cTable::cTable(const cTable& other)
    : mText(other.mText),
      mNumbers(other.mNumbers),
      mTextCursor(mText.end()),
      mNumberCursor(mNumbers.end()) {}

cTable& cTable::operator=(const cTable& other) {
    if (this != &other) {
        mText = other.mText;
        mNumbers = other.mNumbers;
        // Assigning a map invalidates iterators to its old entries, so both cursors are set again.
        // The self check above leaves a running walk untouched.
        mTextCursor = mText.end();
        mNumberCursor = mNumbers.end();
    }
    return *this;
}

cTable::~cTable() = default;

void* cTable::Find(const char* key) const {
    // Building a std::string from a null pointer is undefined, so null is answered before the map
    // sees it.
    if (!key) return ContainerEnd();
    auto found = mText.find(key);
    return found == mText.end() ? ContainerEnd() : found->second;
}

void* cTable::Find(uint32_t key) const {
    auto found = mNumbers.find(key);
    return found == mNumbers.end() ? ContainerEnd() : found->second;
}

void cTable::Insert(const char* key, void* value) {
    if (key) mText.emplace(key, value);
}

void cTable::Insert(uint32_t key, void* value) {
    mNumbers.emplace(key, value);
}

void cTable::Erase(const char* key) {
    if (!key) return;
    auto found = mText.find(key);
    if (found == mText.end()) return;
    // The cursor must step off before the erase invalidates it. With keys A, B, C and the cursor
    // on A, erasing A leaves it on B: read the current value next, since GotoNextT would skip to
    // C.
    if (found == mTextCursor) ++mTextCursor;
    mText.erase(found);
}

void cTable::Erase(uint32_t key) {
    auto found = mNumbers.find(key);
    if (found == mNumbers.end()) return;
    if (found == mNumberCursor) ++mNumberCursor;
    mNumbers.erase(found);
}

void* cTable::GotoStartT() {
    mTextCursor = mText.begin();
    return GetCurrentValueT();
}

void* cTable::GotoNextT() {
    // Incrementing end() is undefined, so further calls after the end stay there.
    if (mTextCursor == mText.end()) return ContainerEnd();
    ++mTextCursor;
    return GetCurrentValueT();
}

bool cTable::AtEndT() const {
    return mTextCursor == mText.end();
}

void* cTable::GetCurrentValueT() const {
    return mTextCursor == mText.end() ? ContainerEnd() : mTextCursor->second;
}

const char* cTable::GetCurrentKeyT() const {
    // The text belongs to the map entry and is gone once that entry is erased.
    return mTextCursor == mText.end() ? ContainerEndText() : mTextCursor->first.c_str();
}

void* cTable::GotoStartN() {
    mNumberCursor = mNumbers.begin();
    return GetCurrentValueN();
}

void* cTable::GotoNextN() {
    if (mNumberCursor == mNumbers.end()) return ContainerEnd();
    ++mNumberCursor;
    return GetCurrentValueN();
}

bool cTable::AtEndN() const {
    return mNumberCursor == mNumbers.end();
}

void* cTable::GetCurrentValueN() const {
    return mNumberCursor == mNumbers.end() ? ContainerEnd() : mNumberCursor->second;
}

uint32_t cTable::GetCurrentKeyN() const {
    return mNumberCursor == mNumbers.end() ? kContainerEndKey : mNumberCursor->first;
}

int32_t cTable::GetSize() const {
    return int32_t(mText.size() + mNumbers.size());
}

void** cTable::GetList(int32_t* count) const {
    size_t total = mText.size() + mNumbers.size();
    if (total == 0) {
        if (count) *count = 0;
        return nullptr;
    }
    void** list = new void*[total];
    size_t at = 0;
    for (const auto& entry : mText) list[at++] = entry.second;
    for (const auto& entry : mNumbers) list[at++] = entry.second;
    if (count) *count = int32_t(total);
    return list;
}

void cTable::ReleaseList(void* list) {
    // The cast restores the type the array was allocated with; delete[] on a void pointer is
    // undefined.
    delete[] static_cast<void**>(list);
}
