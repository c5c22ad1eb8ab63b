/*
 * Answers questions about the maps in the host's catalogue and remembers which one is selected.
 * The constructor fetches the record array and the destructor returns it; in between, lookups by
 * index go through GetRecord and hand out copies of the text fields. The selection and the default
 * are stored as names, not indices, and are looked up again with FindByName when a briefing or the
 * next map is wanted. SelectScenario therefore has to come before GetBriefing, and
 * GetScenarioToFly falls back on the default when the selection is not in the catalogue.
 */
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"

#include <cstring>

#include "Include/cISimHost.h"
#include "Include/sMapInfo.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {

// The position in each list is the number callers pass, and the words are compared exactly with
// those in a map record. Reordering an array changes what the numbers mean.
constexpr const char* kModes[] = {"FREEFLIGHT", "TRAINING"};
constexpr const char* kSides[] = {"ALLIED", "AXIS"};
constexpr const char* kGameTypes[] = {"FREEFORALL", "ENGAGEMENT", "MISSION"};

// A record's text field may lack its terminator: it is read up to the field's end at most.
template <size_t tBytes>
std::string Field(const char (&text)[tBytes]) {
    return std::string(text, strnlen(text, tBytes));
}

template <size_t tEntries, size_t tBytes>
bool InList(const char (&list)[tEntries][tBytes], int32_t count, const std::string& word) {
    // The count comes from the record, so it is held between 0 and the size of the array: a count
    // of 40 for a list of 16 entries reads 16.
    if (count < 0) count = 0;
    if (count > int32_t(tEntries)) count = int32_t(tEntries);
    for (int32_t i = 0; i < count; ++i)
        if (Field(list[i]) == word) return true;
    return false;
}

template <size_t tWords>
bool WordOf(const char* const (&words)[tWords], int32_t number, std::string* out) {
    // A number without a word fails and leaves out as it was.
    if (number < 0 || number >= int32_t(tWords)) return false;
    *out = words[number];
    return true;
}

}  // namespace

cScenarioCatalog::cScenarioCatalog() {
    if (cISimHost* host = GetHost()) mRecords = host->GetMapCatalogue(&mCount);
    // With the count at 0 whenever the array is missing, GetRecord and FindByName can't index a
    // null pointer.
    if (!mRecords || mCount < 0) mCount = 0;
}

cScenarioCatalog::~cScenarioCatalog() {
    cISimHost* host = GetHost();
    // The host allocated the array, so it is given back to the host instead of being deleted.
    // Strings obtained from the getters are copies and outlive it.
    if (host && mRecords) host->FreeMapCatalogue(mRecords);
}

// Null covers a bad index, and an entry in the array may itself be null, so callers test the
// result in either case.
const sMapInfo* cScenarioCatalog::GetRecord(int32_t index) const {
    return index >= 0 && index < mCount ? mRecords[index] : nullptr;
}

namespace {
// Taking a pointer to the member lets one helper serve fields of different lengths, since tBytes
// is deduced from the field. Out is emptied first, so a failed call leaves no old text behind.
template <size_t tBytes>
bool CopyField(const sMapInfo* record, char (sMapInfo::*field)[tBytes], std::string* out) {
    if (out) out->clear();
    if (!record) return false;
    if (out) *out = Field(record->*field);
    return true;
}
}  // namespace

bool cScenarioCatalog::GetName(int32_t index, std::string* out) const {
    return CopyField(GetRecord(index), &sMapInfo::mapName, out);
}

bool cScenarioCatalog::GetFolder(int32_t index, std::string* out) const {
    return CopyField(GetRecord(index), &sMapInfo::folder, out);
}

bool cScenarioCatalog::GetMapPicture(int32_t index, std::string* out) const {
    return CopyField(GetRecord(index), &sMapInfo::mapPic, out);
}

bool cScenarioCatalog::GetKneeMap(int32_t index, std::string* out) const {
    return CopyField(GetRecord(index), &sMapInfo::kneeMap, out);
}

bool cScenarioCatalog::GetNextMap(int32_t index, std::string* out) const {
    return CopyField(GetRecord(index), &sMapInfo::nextMap, out);
}

bool cScenarioCatalog::GetKillLimit(int32_t index, int32_t* out) const {
    if (out) *out = 0;
    const sMapInfo* record = GetRecord(index);
    if (!record) return false;
    if (out) *out = record->killLimit;
    return true;
}

bool cScenarioCatalog::GetDisplayName(int32_t index, cWideText* out) const {
    if (out) out->Clear();
    const sMapInfo* record = GetRecord(index);
    cTextModule* module = cTextModule::Instance();
    int32_t handle = 0;
    // BeginSentence stands last in the condition, so no sentence is opened unless everything else
    // is there, and every opened one reaches EndSentence.
    if (!record || !out || !module || !module->BeginSentence(cTextModule::kNameTemplateId, &handle))
        return false;
    module->AddSentenceFactoryTypeName(handle, Field(record->folder), Field(record->mapName));
    return module->EndSentence(handle, out);
}

bool cScenarioCatalog::HasType(int32_t index, const std::string& type, bool* has) const {
    if (has) *has = false;
    const sMapInfo* record = GetRecord(index);
    if (!record) return false;
    // A map with a problem text has no type at all, so the Supports calls built on this answer no
    // for it. That still counts as a successful call; false is for a bad index.
    if (has) *has = record->problem[0] == '\0' && InList(record->types, record->typeCount, type);
    return true;
}

bool cScenarioCatalog::GetProblem(int32_t index, std::string* out) const {
    return CopyField(GetRecord(index), &sMapInfo::problem, out);
}

bool cScenarioCatalog::SupportsMode(int32_t index, int32_t mode, bool* supports) const {
    std::string word;
    if (supports) *supports = false;
    return WordOf(kModes, mode, &word) && HasType(index, word, supports);
}

bool cScenarioCatalog::SupportsSide(int32_t index, int32_t side, bool* supports) const {
    std::string word;
    if (supports) *supports = false;
    return WordOf(kSides, side, &word) && HasType(index, word, supports);
}

// Asks whether the record lists both words, for instance TRAINING and ALLIED for mode 1 and side
// 0. Unlike SupportsMode and SupportsSide it ignores the problem text, so a map with a problem can
// still get a yes.
bool cScenarioCatalog::NamesSoloGame(int32_t index, int32_t mode, int32_t side, bool* names) const {
    if (names) *names = false;
    const sMapInfo* record = GetRecord(index);
    std::string modeWord, sideWord;
    if (!record || !WordOf(kModes, mode, &modeWord) || !WordOf(kSides, side, &sideWord))
        return false;
    if (names)
        *names = InList(record->types, record->typeCount, modeWord) &&
                 InList(record->types, record->typeCount, sideWord);
    return true;
}

bool cScenarioCatalog::SupportsGameType(int32_t index, int32_t type, bool* supports) const {
    std::string word;
    if (supports) *supports = false;
    return WordOf(kGameTypes, type, &word) && HasType(index, word, supports);
}

bool cScenarioCatalog::AllowsOccupant(int32_t index, const std::string& typeName,
                                      bool* allows) const {
    if (allows) *allows = false;
    const sMapInfo* record = GetRecord(index);
    if (!record) return false;
    if (allows)
        *allows = InList(record->occupantSelectNames, record->occupantSelectCount, typeName);
    return true;
}

// Returns the first map with exactly this name. Not finding one makes the result false as well,
// which lets callers pass null for found and rely on the return value.
bool cScenarioCatalog::FindByName(const std::string& mapName, bool* found, int32_t* index) const {
    if (found) *found = false;
    if (index) *index = -1;
    for (int32_t i = 0; i < mCount; ++i) {
        if (mRecords[i] && Field(mRecords[i]->mapName) == mapName) {
            if (found) *found = true;
            if (index) *index = i;
            return true;
        }
    }
    return false;
}

bool cScenarioCatalog::FindNextScenario(int32_t index, bool* found, int32_t* next) const {
    if (found) *found = false;
    if (next) *next = -1;
    std::string name;
    // A next map that is named in the record but absent from the catalogue fails like a bad index.
    return GetNextMap(index, &name) && FindByName(name, found, next);
}

bool cScenarioCatalog::SelectScenario(bool check, const std::string& mapName) {
    // A checked name that is not in the catalogue leaves the earlier selection in place. Without
    // the check any name is stored, but marked as unconfirmed.
    if (check && !FindByName(mapName, nullptr, nullptr)) return false;
    mSelected = check;
    mSelection = mapName;
    return true;
}

bool cScenarioCatalog::SetDefaultScenario(bool check, const std::string& mapName) {
    if (check && !FindByName(mapName, nullptr, nullptr)) return false;
    // GetScenarioToFly uses the default only when this flag is set, so a name stored without the
    // check is ignored there.
    mDefaultConfirmed = check;
    mDefault = mapName;
    return true;
}

bool cScenarioCatalog::GetSelection(bool* confirmed, std::string* name, int32_t* value) const {
    if (confirmed) *confirmed = mSelected;
    if (name) *name = mSelection;
    if (value) *value = mSelectionValue;
    return true;
}

bool cScenarioCatalog::GetBriefing(int32_t side, cWideText* out) const {
    if (out) out->Clear();
    int32_t index = -1;
    cTextModule* module = cTextModule::Instance();
    if (!out || !module || !FindByName(mSelection, nullptr, &index)) return false;
    const sMapInfo* record = GetRecord(index);
    int32_t handle = 0;
    if (!record || !module->BeginSentence(cTextModule::kNameTemplateId, &handle)) return false;
    // The two flags ask for the allied and the axis text: side 0 gives true and false, side 1
    // false and true, and -1 both.
    module->AddSentenceTypeDescription(handle, Field(record->folder), Field(record->mapName),
                                       side == -1 || side == 0, side == -1 || side == 1);
    return module->EndSentence(handle, out);
}

// Works out the map to fly after the selected one, and the map that follows it. If the selected
// map A names B as next and B names C, name is B and nextName is C. If the selection is not in the
// catalogue, the confirmed default takes the place of B.
bool cScenarioCatalog::GetScenarioToFly(bool* found, std::string* name, bool* nextFound,
                                        std::string* nextName) const {
    if (found) *found = false;
    if (name) name->clear();
    if (nextFound) *nextFound = false;
    if (nextName) nextName->clear();
    std::string candidate;
    int32_t index = -1;
    if (FindByName(mSelection, nullptr, &index)) {
        GetNextMap(index, &candidate);
    } else if (mDefaultConfirmed) {
        candidate = mDefault;
    } else {
        return false;
    }
    // A selected map whose next map is missing ends here with true and found false; the default is
    // not tried in that case.
    if (!FindByName(candidate, nullptr, &index)) return true;
    if (found) *found = true;
    if (name) *name = candidate;
    std::string after;
    GetNextMap(index, &after);
    // The follower is reported only if the catalogue has it, so a last map leaves nextFound false
    // without failing the call.
    if (FindByName(after, nullptr, nullptr)) {
        if (nextFound) *nextFound = true;
        if (nextName) *nextName = after;
    }
    return true;
}
