/*
 * Looks up the parts of an award certificate by award kind and by nation: picture file names built
 * from a stem, and wordings fetched by id from the text module. Two constant tables hold one row
 * for each kind and each nation. A row's position is its number, so reordering rows changes what a
 * number means. The lookups clear their outputs, check the number and the text module, then fill
 * those outputs that are not null.
 */
#include "Plugins/FrontEnd/Model/MedalTable.h"

#include <iterator>

#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Include/sPilotRecord.h"

namespace {

struct sAwardKind {
    const char* stem;
    int32_t titleId, nameId, citationId;
};
// Rows 13 to 22 are the ranks, which share citation 710; the four rows after them have citations
// of their own.
constexpr sAwardKind kAwards[] = {
    {"Aviator", 250, 230, 270},     {"Kursk", 251, 231, 271},
    {"Midway", 252, 232, 272},      {"Britain", 253, 233, 273},
    {"Flying", 254, 234, 274},      {"Ace", 255, 235, 275},
    {"Marksman", 256, 236, 276},    {"Air", 257, 237, 277},
    {"Trainer", 258, 238, 278},     {"Leadership", 259, 239, 279},
    {"Beta", 260, 240, 280},        {"Honor", 261, 241, 281},
    {"Development", 262, 242, 282}, {"2ndLt", 700, 720, 710},
    {"1stLt", 701, 721, 710},       {"Capt", 702, 722, 710},
    {"Maj", 703, 723, 710},         {"LtCol", 704, 724, 710},
    {"Col", 705, 725, 710},         {"BrigGen", 706, 726, 710},
    {"LtGen", 707, 727, 710},       {"MajGen", 708, 728, 710},
    {"Gen", 709, 729, 710},         {"Bronze", 730, 738, 734},
    {"Silver", 731, 739, 735},      {"Distinguished", 732, 740, 736},
    {"CombatReady", 733, 741, 737},
};
static_assert(std::size(kAwards) == kAwardKinds);

struct sNation {
    const char* stem;
    int32_t departmentId, medalWordingId, appointmentWordingId, signerId;
};
constexpr sNation kNationTable[] = {
    {"US", 290, 300, 750, 310},   {"Britain", 291, 301, 751, 311}, {"Russia", 292, 302, 752, 312},
    {"Blue", 293, 303, 753, 313}, {"Germany", 294, 304, 754, 314}, {"Japan", 295, 305, 755, 315},
    {"Red", 296, 306, 756, 316},
};
static_assert(std::size(kNationTable) == kNations);

constexpr int32_t kFirstRankKind = 13;
constexpr int32_t kConnectingText = 225;
constexpr int32_t kCitationText = 226;

// Both arms of the conditional are void, which lets the fold pass over null pointers.
template <class... tText>
void ClearAll(tText*... texts) {
    ((texts ? texts->clear() : void()), ...);
}
void ClearWide(cWideText* text) {
    if (text) text->Clear();
}
void Load(cTextModule* module, int32_t id, cWideText* out) {
    if (out) module->LoadText(id, out);
}
// The prefix and a row's stem make the file name: "MedalLarge" and "Kursk" give
// "MedalLargeKursk.pcx".
void SetName(std::string* out, const char* prefix, const char* stem) {
    if (out) *out = std::string(prefix) + stem + ".pcx";
}

}  // namespace

int32_t GetAwardStatIndex(int32_t kind) {
    if (kind < 0 || kind >= kAwardKinds) return -1;
    // The rank's own slot lies among the award counters, so later kinds move up by one: kind 12
    // gives 23 + 12 = 35, kind 13 gives 23 + 13 + 1 = 37.
    const int32_t index = kStatFirstMedal + kind;
    return kind >= kFirstRankKind ? index + 1 : index;
}
// The shift by one holds only while the rank sits directly after the first 13 kinds; another
// layout stops the build here.
static_assert(kStatFirstMedal + kFirstRankKind == kStatRank);

// Clearing comes before the checks, so a refused call leaves nothing from an earlier one. True
// means that the kind and the text module were there, not that each text was found.
bool cMedalTable::GetMedal(int32_t kind, std::string* large, std::string* medium,
                           std::string* small, cWideText* title, cWideText* name,
                           cWideText* citation) const {
    ClearAll(large, medium, small);
    ClearWide(title);
    ClearWide(name);
    ClearWide(citation);
    cTextModule* text = cTextModule::Instance();
    if (kind < 0 || kind >= kAwardKinds || !text) return false;
    const sAwardKind& award = kAwards[kind];
    SetName(large, "MedalLarge", award.stem);
    SetName(medium, "MedalMedium", award.stem);
    SetName(small, "MedalSmall", award.stem);
    Load(text, award.titleId, title);
    Load(text, award.nameId, name);
    Load(text, award.citationId, citation);
    return true;
}

bool cMedalTable::GetNation(bool appointment, int32_t nation, std::string* seal,
                            std::string* signature, cWideText* department, cWideText* wording,
                            cWideText* signer) const {
    ClearAll(seal, signature);
    ClearWide(department);
    ClearWide(wording);
    ClearWide(signer);
    cTextModule* text = cTextModule::Instance();
    if (nation < 0 || nation >= kNations || !text) return false;
    const sNation& n = kNationTable[nation];
    SetName(seal, "MedalSeal", n.stem);
    SetName(signature, "MedalSig", n.stem);
    Load(text, n.departmentId, department);
    // For nation 1 an appointment loads wording 751 and a medal loads 301.
    Load(text, appointment ? n.appointmentWordingId : n.medalWordingId, wording);
    Load(text, n.signerId, signer);
    return true;
}

bool cMedalTable::GetCertificateWords(bool appointment, cWideText* first, cWideText* second) const {
    ClearWide(first);
    ClearWide(second);
    cTextModule* text = cTextModule::Instance();
    if (!text) return false;
    Load(text, kConnectingText, first);
    // An appointment leaves the second text empty and still succeeds.
    if (!appointment) Load(text, kCitationText, second);
    return true;
}
