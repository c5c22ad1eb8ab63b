/*
 * Takes the host's array of occupant type records, indexes it by folder and name, and answers
 * questions about single types. Getters preset their output, look the record up through
 * GetRecord() and return false when there is none. Loadout choices translate between option
 * numbers and file names through fixed family tables. Changing a loadout goes through the shared
 * buffer mLoadout: it is filled from the record or from the defaults, altered, and then written
 * back as four names at once. Reading the current option also overwrites that buffer.
 */
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "Include/cISimHost.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

struct sFamilyTable {
    const char* const* files;
    int32_t count;
    int32_t fallback;  // the option when no option is both default and available
};
constexpr const char* kGunFiles[] = {"GUNINC.LO", "GUNHE.LO",   "GUNAP.LO",
                                     "GUNNT.LO",  "GUNBALL.LO", "GUNMIX.LO"};
constexpr const char* kBombFiles[] = {"BOMBNONE.LO", "BOMBLIGHT.LO", "BOMBMEDIUM.LO",
                                      "BOMBHEAVY.LO"};
constexpr const char* kTorpedoFiles[] = {"TORPEDONONE.LO", "TORPEDOLOADED.LO"};
constexpr const char* kRocketFiles[] = {"ROCKETNONE.LO", "ROCKETLOADED.LO"};
// Rows stand in the order of eLoadoutFamily, which is used directly as the index. The fallbacks
// are "GUNBALL.LO" for guns and the "NONE" file for the other families.
constexpr sFamilyTable kFamilies[kLoadoutFamilies] = {
    {kGunFiles, int32_t(std::size(kGunFiles)), 4},
    {kBombFiles, int32_t(std::size(kBombFiles)), 0},
    {kTorpedoFiles, int32_t(std::size(kTorpedoFiles)), 0},
    {kRocketFiles, int32_t(std::size(kRocketFiles)), 0},
};

// There is no range check, so the family must be one of the four enumerators.
const sFamilyTable& Table(eLoadoutFamily family) {
    return kFamilies[int32_t(family)];
}

template <size_t tBytes>
std::string Field(const char (&text)[tBytes]) {
    // The length is bounded by the array, so a field filled to its last byte without a closing
    // zero is still read correctly.
    return std::string(text, strnlen(text, tBytes));
}

template <size_t tBytes>
bool CopyField(const cOccupantData* record, char (cOccupantData::*field)[tBytes],
               std::string* out) {
    if (out) out->clear();
    if (!record) return false;
    if (out) *out = Field(record->*field);
    return true;
}

// The separator keeps pairs apart that would otherwise join to the same text, such as "A1" with
// "B" and "A" with "1B".
std::string KeyOf(const std::string& folder, const std::string& name) {
    return folder + "\\" + name;
}

}  // namespace

cOccupantCatalog::cOccupantCatalog() {
    if (cISimHost* host = GetHost()) mRecords = host->GetOccupantTypes(&mCount);
    // Only the count is reset here; the array pointer stays as it is, so the destructor can still
    // hand a non-null array back to the host.
    if (!mRecords || mCount < 0) mCount = 0;
    for (int32_t i = 0; i < mCount; ++i) {
        // An empty slot is skipped but keeps its place, so GetRecord() can give null for an index
        // below the count.
        if (!mRecords[i]) continue;
        // The first type of a folder and NAME keeps the key; a later one is reached by index.
        if (!mIndex.emplace(KeyOf(Field(mRecords[i]->mFolder), Field(mRecords[i]->mTypeName)), i)
                 .second)
            ++mDuplicates;
    }
}

cOccupantCatalog::~cOccupantCatalog() {
    cISimHost* host = GetHost();
    if (host && mRecords) host->FreeOccupantTypes(mRecords);
}

// The record belongs to the host's array, which the destructor gives back, so the pointer must not
// be kept beyond the catalogue.
cOccupantData* cOccupantCatalog::GetRecord(int32_t index) const {
    return index >= 0 && index < mCount ? mRecords[index] : nullptr;
}

bool cOccupantCatalog::GetFolder(int32_t index, std::string* out) const {
    return CopyField(GetRecord(index), &cOccupantData::mFolder, out);
}

bool cOccupantCatalog::GetName(int32_t index, std::string* out) const {
    return CopyField(GetRecord(index), &cOccupantData::mTypeName, out);
}

bool cOccupantCatalog::GetMenuAnimation(int32_t index, std::string* out) const {
    return CopyField(GetRecord(index), &cOccupantData::mMenuAnimation, out);
}

bool cOccupantCatalog::GetFixedIcon(int32_t index, std::string* out) const {
    return CopyField(GetRecord(index), &cOccupantData::mIconFixedFile, out);
}

bool cOccupantCatalog::GetRotatingIcon(int32_t index, std::string* out) const {
    return CopyField(GetRecord(index), &cOccupantData::mIconRotatingFile, out);
}

bool cOccupantCatalog::GetIconSize(int32_t index, int32_t* out) const {
    if (out) *out = 0;
    const cOccupantData* record = GetRecord(index);
    if (!record) return false;
    if (out) *out = record->mIconSize;
    return true;
}

bool cOccupantCatalog::GetObserverRange(int32_t index, int32_t* out) const {
    if (out) *out = 0;
    const cOccupantData* record = GetRecord(index);
    if (!record) return false;
    const float range = record->mObserverRange;
    // Converting a float that does not fit into int32_t is undefined, so infinities, NaN and
    // magnitudes from 2.0e9 up become 0, still with a true result. Other values lose their
    // fraction: 1500.9 gives 1500.
    if (out) *out = std::isfinite(range) && std::fabs(range) < 2.0e9f ? int32_t(range) : 0;
    return true;
}

// A bad index returns false but leaves the answer true, unlike the other yes-or-no questions here.
bool cOccupantCatalog::IsResourceRead(int32_t index, bool* read) const {
    if (read) *read = true;
    const cOccupantData* record = GetRecord(index);
    if (!record) return false;
    if (read) *read = record->mResourceRead != 0;
    return true;
}

bool cOccupantCatalog::GetDisplayName(int32_t index, cWideText* out) const {
    if (out) out->Clear();
    const cOccupantData* record = GetRecord(index);
    cTextModule* module = cTextModule::Instance();
    int32_t handle = 0;
    // BeginSentence() stands last in the condition, so no sentence is begun when the record, the
    // output or the module is missing.
    if (!record || !out || !module || !module->BeginSentence(cTextModule::kNameTemplateId, &handle))
        return false;
    module->AddSentenceTypeName(handle, Field(record->mFolder), Field(record->mTypeName));
    return module->EndSentence(handle, out);
}

bool cOccupantCatalog::IsType(int32_t index, const char* word, bool* is) const {
    if (is) *is = false;
    cOccupantData* record = GetRecord(index);
    if (!record || !word) return false;
    if (is) *is = record->IsType(word);
    return true;
}

bool cOccupantCatalog::IsPlayerType(int32_t index, bool* is) const {
    if (!IsType(index, "PLAYER", is)) return false;
    // A type whose reading found it cannot be flown is not the player's to choose.
    if (is && GetRecord(index)->mUnusable) *is = false;
    return true;
}

bool cOccupantCatalog::GetProblem(int32_t index, std::string* out) const {
    if (out) out->clear();
    const cOccupantData* record = GetRecord(index);
    if (!record) return false;
    if (out && record->mUnusable) *out = Field(record->mProblem);
    return true;
}

bool cOccupantCatalog::IsOnSide(int32_t index, int32_t side, bool* is) const {
    return IsType(index, side == 0 ? "ALLIED" : side == 1 ? "AXIS" : "NA", is);
}

// The result is true even when nothing matches; the answer is in found, or in an index of -1.
bool cOccupantCatalog::FindType(const std::string& folder, const std::string& name, bool* found,
                                int32_t* index) const {
    auto it = mIndex.find(KeyOf(folder, name));
    if (found) *found = it != mIndex.end();
    if (index) *index = it != mIndex.end() ? it->second : -1;
    return true;
}

// ---- Loadout choices ----

int32_t cOccupantCatalog::OptionCount(eLoadoutFamily family) {
    return Table(family).count;
}

bool cOccupantCatalog::GetOptionFile(eLoadoutFamily family, int32_t option,
                                     char (&out)[kLoadoutFileChars]) {
    // Zeroing first leaves an empty name for a bad option, and it supplies the closing zero that
    // strncpy does not write when it fills its limit.
    std::memset(out, 0, sizeof out);
    const sFamilyTable& table = Table(family);
    if (option < 0 || option >= table.count) return false;
    std::strncpy(out, table.files[option], kLoadoutFileChars - 1);
    return true;
}

// The comparison is exact, including case. A null file skips the loop and counts as not found.
bool cOccupantCatalog::FindOption(eLoadoutFamily family, const char* file, int32_t* option) {
    if (option) *option = -1;
    const sFamilyTable& table = Table(family);
    for (int32_t i = 0; file && i < table.count; ++i) {
        if (std::strcmp(table.files[i], file) == 0) {
            if (option) *option = i;
            return true;
        }
    }
    return false;
}

// False means a bad type or option number; an option the type merely cannot carry gives true with
// the answer false.
bool cOccupantCatalog::IsOptionAvailable(eLoadoutFamily family, int32_t type, int32_t option,
                                         bool* is) const {
    if (is) *is = false;
    cOccupantData* record = GetRecord(type);
    const sFamilyTable& table = Table(family);
    if (!record || option < 0 || option >= table.count) return false;
    if (is) *is = record->IsLoadoutAvailable(table.files[option]);
    return true;
}

bool cOccupantCatalog::IsOptionDefault(eLoadoutFamily family, int32_t type, int32_t option,
                                       bool* is) const {
    if (is) *is = false;
    cOccupantData* record = GetRecord(type);
    const sFamilyTable& table = Table(family);
    if (!record || option < 0 || option >= table.count) return false;
    if (is) *is = record->IsLoadoutDefault(table.files[option]);
    return true;
}

bool cOccupantCatalog::GetDefaultOption(eLoadoutFamily family, int32_t type,
                                        int32_t* option) const {
    if (option) *option = -1;
    if (!GetRecord(type)) return false;
    const sFamilyTable& table = Table(family);
    // The lowest option that is both available and default wins. The two results can be ignored
    // because the type and each option number are already known to be valid.
    for (int32_t i = 0; i < table.count; ++i) {
        bool available = false, isDefault = false;
        IsOptionAvailable(family, type, i, &available);
        IsOptionDefault(family, type, i, &isDefault);
        if (available && isDefault) {
            if (option) *option = i;
            return true;
        }
    }
    // The fallback is given without asking whether the type has it available.
    if (option) *option = table.fallback;
    return true;
}

// Also returns false when the loadout was read but its file is not in the family's table; the
// option is then -1 while the total is already filled in.
bool cOccupantCatalog::GetCurrentOption(eLoadoutFamily family, int32_t type, int32_t* option,
                                        int32_t* total) {
    if (option) *option = -1;
    if (total) *total = 0;
    if (!ReadLoadout(type)) return false;
    if (total) *total = mLoadout.totals[int32_t(family)];
    return FindOption(family, mLoadout.files[int32_t(family)], option);
}

// Reading first keeps the other three families as they were, since WriteLoadout() sets all four. A
// bad option empties the family's name in the buffer but is not written to the record.
bool cOccupantCatalog::SetOption(eLoadoutFamily family, int32_t type, int32_t option) {
    if (!ReadLoadout(type)) return false;
    return GetOptionFile(family, option, mLoadout.files[int32_t(family)]) && WriteLoadout();
}

bool cOccupantCatalog::GetOptionTotal(eLoadoutFamily family, int32_t type, int32_t option,
                                      int32_t* total) const {
    if (total) *total = 0;
    cOccupantData* record = GetRecord(type);
    const sFamilyTable& table = Table(family);
    if (!record || option < 0 || option >= table.count) return false;
    return record->ReadLoadoutChoice(table.files[option], nullptr, total);
}

// Works in place, as the write position never passes the read position. It keeps codes 0x21 to
// 0x7E, so blanks, control characters and bytes from 0x7F up go: "GUN HE.LO" followed by a
// carriage return becomes "GUNHE.LO".
void cOccupantCatalog::StripNonGraphic(char* text) {
    char* to = text;
    for (const char* from = text; *from; ++from)
        if (*from > ' ' && *from < 0x7F) *to++ = *from;
    *to = 0;
}

bool cOccupantCatalog::ReadLoadout(int32_t type) {
    // Starts from an empty buffer, so no names or totals of the previous type remain if the read
    // fails.
    mLoadout = sLoadoutChoice{};
    mLoadout.type = type;
    cOccupantData* record = GetRecord(type);
    if (!record) return false;
    char(&f)[kLoadoutFamilies][kLoadoutFileChars] = mLoadout.files;
    int32_t* t = mLoadout.totals;
    static_assert(kLoadoutFileChars == kLoadoutNameChars);
    if (!record->GetLoadout(f[0], &t[0], f[1], &t[1], f[2], &t[2], f[3], &t[3])) return false;
    for (char* name : f) {
        // The closing zero must be set before the stripping, which runs until it meets one. The
        // stripped names can then match the tables in FindOption().
        name[kLoadoutFileChars - 1] = 0;
        StripNonGraphic(name);
    }
    return true;
}

// Writes to the type noted in the buffer, so ReadLoadout() or SetDefaultLoadout() must have run
// first; the initial type -1 has no record and is refused. Totals are not passed.
bool cOccupantCatalog::WriteLoadout() {
    cOccupantData* record = GetRecord(mLoadout.type);
    if (!record) return false;
    const auto& f = mLoadout.files;
    return record->SetLoadout(f[0], f[1], f[2], f[3]);
}

// All four names are replaced, so the old loadout need not be read. The write comes after the
// loop, so a failure part-way leaves the record unchanged. The totals in the buffer are not
// updated; GetCurrentOption() reads them afresh.
bool cOccupantCatalog::SetDefaultLoadout(int32_t type) {
    if (!GetRecord(type)) return false;
    for (int32_t family = 0; family < kLoadoutFamilies; ++family) {
        int32_t option = -1;
        const auto which = eLoadoutFamily(family);
        if (!GetDefaultOption(which, type, &option) ||
            !GetOptionFile(which, option, mLoadout.files[family]))
            return false;
    }
    mLoadout.type = type;
    return WriteLoadout();
}
