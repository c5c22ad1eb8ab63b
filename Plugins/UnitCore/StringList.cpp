/*
 * Stores copies of texts in a vector of owning pointers and walks them by an index. Growing the
 * vector moves the pointers, not the characters. The cursor ranges from 0 to the size, where the
 * size means the end.
 */
#include "Plugins/UnitCore/StringList.h"

#include <cstring>

namespace {

std::unique_ptr<char[]> CopyText(const char* text) {
    size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

}  // namespace

cStringList::cStringList() = default;

cStringList::cStringList(const cStringList& other) {
    CopyFrom(other);
}

cStringList& cStringList::operator=(const cStringList& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

cStringList::~cStringList() = default;

// The copies are made aside first, so an allocation that throws leaves this list's texts and
// cursor unchanged.
void cStringList::CopyFrom(const cStringList& other) {
    std::vector<std::unique_ptr<char[]>> texts;
    texts.reserve(other.mTexts.size());
    for (const auto& text : other.mTexts) texts.push_back(CopyText(text.get()));
    mTexts = std::move(texts);
    mCursor = mTexts.size();
}

const char* cStringList::Find(int32_t index) const {
    if (index < 0 || size_t(index) >= mTexts.size()) return ContainerEndText();
    return mTexts[size_t(index)].get();
}

void cStringList::Append(const char* text) {
    mTexts.push_back(CopyText(text ? text : ""));
}

// With A, B, C, erasing 1 leaves the cursor on C: a walk goes on with GetCurrentKeyT, as GotoNextT
// would skip C.
void cStringList::Erase(int32_t index) {
    if (index < 0 || size_t(index) > mTexts.size()) return;
    if (size_t(index) < mTexts.size()) mTexts.erase(mTexts.begin() + index);
    mCursor = size_t(index);
}

const char* cStringList::GotoStartT() {
    mCursor = 0;
    return GetCurrentKeyT();
}

const char* cStringList::GotoNextT() {
    // At the end the cursor stays put, so a text appended afterwards becomes the current one.
    if (mCursor >= mTexts.size()) {
        mCursor = mTexts.size();
        return ContainerEndText();
    }
    ++mCursor;
    return GetCurrentKeyT();
}

const char* cStringList::GetCurrentKeyT() const {
    return mCursor < mTexts.size() ? mTexts[mCursor].get() : ContainerEndText();
}

int32_t cStringList::GetSize() const {
    return int32_t(mTexts.size());
}
