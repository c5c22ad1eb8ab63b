// The string table, published under the module's string-resource export so that a reader
// finds it only while this module is loaded.
#include <iterator>

#include "Include/cIPlugin.h"
#include "Platform/Strings.h"

namespace {

constexpr sStringResource kTexts[] = {
#include "Data/Texts/TextBank.inc"
};

constexpr bool AscendingIds() {
    for (size_t i = 1; i < std::size(kTexts); ++i) {
        if (kTexts[i - 1].id >= kTexts[i].id) return false;
    }
    return true;
}
static_assert(AscendingIds(), "readers search the table by id");

constexpr sStringResourceTable kTable = {kTexts, uint32_t(std::size(kTexts))};

}  // namespace

VANTOREL_EXPORT const sStringResourceTable* StringResources() {
    return &kTable;
}
