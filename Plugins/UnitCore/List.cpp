/*
 * Keeps the pointers in a vector and walks them by a position, mCursor, moved by GotoStartT and
 * GotoNextT and read by GetCurrentKeyT. The walk is over when the position reaches the size, which
 * AtEndT tells. A list has just this one position, so two walks over the same list at once disturb
 * each other.
 */
#include "Plugins/UnitCore/List.h"

cList::cList() = default;

cList::cList(const cList& other) : mItems(other.mItems.begin(), other.mItems.end()) {
    mCursor = mItems.size();
}

cList& cList::operator=(const cList& other) {
    if (this != &other) {
        mItems.assign(other.mItems.begin(), other.mItems.end());
        mItems.shrink_to_fit();
        mCursor = mItems.size();
    }
    return *this;
}

cList::~cList() = default;

void* cList::Find(int32_t index) const {
    if (index < 0 || size_t(index) >= mItems.size()) return ContainerEnd();
    return mItems[size_t(index)];
}

void cList::Append(void* element) {
    // A cursor at the end comes to stand on the new element: with 3 elements and the cursor at 3,
    // AtEndT turns false.
    mItems.push_back(element);
}

void cList::Erase(int32_t index) {
    if (index < 0 || size_t(index) > mItems.size()) return;
    if (size_t(index) < mItems.size()) mItems.erase(mItems.begin() + index);
    // A walk that erases must begin again with GotoStartT.
    mCursor = mItems.size();
}

void* cList::GotoStartT() {
    mCursor = 0;
    return GetCurrentKeyT();
}

void* cList::GotoNextT() {
    if (mCursor >= mItems.size()) {
        mCursor = mItems.size();
        return ContainerEnd();
    }
    ++mCursor;
    return GetCurrentKeyT();
}

bool cList::AtEndT() const {
    return mCursor >= mItems.size();
}

void* cList::GetCurrentKeyT() const {
    return mCursor < mItems.size() ? mItems[mCursor] : ContainerEnd();
}

int32_t cList::GetSize() const {
    return int32_t(mItems.size());
}

void** cList::GetList(int32_t* count) const {
    if (mItems.empty()) {
        if (count) *count = 0;
        return nullptr;
    }
    void** list = new void*[mItems.size()];
    for (size_t i = 0; i < mItems.size(); ++i) list[i] = mItems[i];
    if (count) *count = int32_t(mItems.size());
    return list;
}

void cList::ReleaseList(void* list) {
    // The cast restores the type GetList allocated, which delete[] needs.
    delete[] static_cast<void**>(list);
}
