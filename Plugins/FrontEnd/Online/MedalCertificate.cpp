/*
 * Builds a list of the awards held by one side's players and shows one entry at a time as a
 * certificate. The list comes from the roster, while the words and picture names come from the
 * medal table at each step. Stepping moves an index, fills the pictures and labels again and then
 * sets which step buttons work. The side has to be set before the list is built, and after a
 * rebuild ShowFirst is needed to bring the display in line.
 */
#include "Plugins/FrontEnd/Online/MedalCertificate.h"

#include <algorithm>
#include <string>

#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/FrontEnd/Model/MedalTable.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Online/OnlineKit.h"

namespace {

// Award kinds from 13 to 22, both included, are promotions in rank; the kinds around them are
// medals.
constexpr int32_t kFirstRankKind = 13, kLastRankKind = 22;
constexpr int32_t kSignedText = 3210;
constexpr int32_t kNation = 0;  // every certificate is issued by the first nation

enum ePicture { kBackground = 0, kLarge, kMedium, kSeal, kSignature };
// Indexed by ePicture, so the two have to keep the same order.
constexpr sRect kPicturePlaces[5] = {{152, 0, 424, 271},
                                     {0, 0, 152, 271},
                                     {304, 3, 120, 58},
                                     {335, 207, 58, 44},
                                     {419, 214, 104, 26}};

struct sLabelPlace {
    sRect place;
    int32_t fontId;
    sColor colour;
};
// Indexed like the texts array in Render: entry 0 is the department's line and entry 8 the
// signer's. Moving an entry here without its text there puts words in the wrong place and font.
constexpr sLabelPlace kLabelPlaces[cMedalCertificate::kLabels] = {
    {{152, 56, 424, 27}, 9022, kOpaqueBlack},  {{152, 86, 424, 25}, 6008, kOpaqueGrey},
    {{152, 113, 424, 22}, 4114, kOpaqueBlack}, {{152, 134, 424, 16}, 6008, kOpaqueGrey},
    {{152, 147, 424, 21}, 5014, kOpaqueRed},   {{152, 166, 424, 15}, 6008, kOpaqueGrey},
    {{152, 181, 424, 27}, 8108, kOpaqueBlack}, {{179, 235, 158, 10}, 7005, kOpaqueBlack},
    {{391, 238, 158, 10}, 7005, kOpaqueBlack}};

void SetupButton(cPanel* panel, cClickButton* button, const sRect& place, int32_t textId) {
    panel->PlaceChild(button, place.x, place.y, place.w, place.h);
    button->ShowLabels(true);
    LoadButtonImages(button, kCertificateButtonFiles[0].name, kCertificateButtonFiles[1].name,
                     kCertificateButtonFiles[2].name);
    // One colour for each state: 0 white, 1 black, 2 grey for disabled.
    const sColor colours[cPushButton::kStates] = {kOpaqueWhite, kOpaqueBlack, kOpaqueGrey};
    for (int32_t state = 0; state < cPushButton::kStates; ++state)
        button->SetupStateLabel(state, 2012, 1, 1, textId, colours[state], 0, 0, 0, 0);
    AddPlainButton(panel, button, place);
}

void LoadPicture(cPicture* picture, const std::string& name) {
    // An award without a picture drops the surface; otherwise the picture of the entry shown
    // before would stay on the page.
    if (name.empty()) {
        picture->Surface().Release();
    } else {
        picture->LoadImage("", name.c_str());
    }
}

}  // namespace

cMedalCertificate::~cMedalCertificate() {
    Clear();
}

bool cMedalCertificate::OnCreate() {
    if (!cPanel::OnCreate()) return false;
    bool ok = true;
    for (int32_t i = 0; i < 5; ++i) {
        const sRect& r = kPicturePlaces[i];
        PlaceChild(&mPictures[i], r.x, r.y, r.w, r.h);
        ok = AddChild(&mPictures[i]) && ok;
    }
    for (int32_t i = 0; i < kLabels; ++i) {
        const sLabelPlace& l = kLabelPlaces[i];
        ok = AddLabel(this, &mLabels[i], l.place, {l.fontId, 1, 1, l.colour, 0, 0, 0, 0}) && ok;
    }
    mPictures[kBackground].LoadImage(kCertificateFile.folder, kCertificateFile.name);
    SetupButton(this, &mPrevious, {179, 250, 158, 15}, 107);
    SetupButton(this, &mNext, {391, 250, 158, 15}, 106);
    // With an empty list ShowFirst returns at once, leaving the labels and step buttons as they
    // were set up.
    BuildMedalList();
    ShowFirst();
    return ok;
}

bool cMedalCertificate::OnDestroy() {
    cPanel::OnDestroy();
    mEntries.clear();
    return true;
}

bool cMedalCertificate::OnProcess() {
    cPanel::OnProcess();
    if (TakeClick(&mNext)) ShowNext();
    if (TakeClick(&mPrevious)) ShowPrevious();
    return true;
}

// Entries run player by player and by award kind within a player. A player with kind 3 twice and
// kind 14 once gives {player, 3, 2} and {player, 14, 1}: two certificates, not three. The old list
// and index go first, so without a roster or a player list the result is empty.
void cMedalCertificate::BuildMedalList() {
    mEntries.clear();
    mCurrent = 0;
    cRoster* roster = cRoster::Instance();
    std::vector<int32_t> players;
    if (!roster || !roster->ListPlayersOnSide(mSide, &players)) return;
    for (int32_t player : players) {
        for (int32_t medal = 0; medal < kAwardKinds; ++medal) {
            int32_t count = 0;
            roster->GetAwardCount(player, medal, &count);
            // Replaces the real count, so kinds the player lacks get an entry and kinds held
            // several times still get one.
            if (mShowEveryMedal) count = 1;
            if (count != 0) mEntries.push_back({player, medal, count});
        }
    }
}

void cMedalCertificate::ShowFirst() {
    if (mEntries.empty()) return;
    mCurrent = 0;
    Render();
    UpdateButtons();
}

void cMedalCertificate::ShowNext() {
    if (mEntries.empty()) return;
    // Stops at the last entry instead of wrapping: with three entries index 2 stays 2.
    // ShowPrevious stops at 0 in the same way.
    mCurrent = std::min(mCurrent + 1, int32_t(mEntries.size()) - 1);
    Render();
    UpdateButtons();
}

void cMedalCertificate::ShowPrevious() {
    if (mEntries.empty()) return;
    mCurrent = std::max(mCurrent - 1, 0);
    Render();
    UpdateButtons();
}

void cMedalCertificate::Render() {
    if (mCurrent < 0 || mCurrent >= int32_t(mEntries.size())) return;
    const sMedalEntry& entry = mEntries[size_t(mCurrent)];
    const int32_t player = entry.playerId;
    const cWideText playerLine =
        Sentence(cTextModule::kNameTemplateId,
                 [player](cTextModule* m, int32_t h) { m->AddSentencePlayerTitle(h, player); });
    // Kind 13 counts as a promotion and kind 12 does not. The flag picks the certificate's words
    // as well as the nation's seal, signature and texts.
    const bool promotion = entry.medal >= kFirstRankKind && entry.medal <= kLastRankKind;
    cWideText first, second, title, name, citation, department, wording, signer;
    std::string large, medium, small, seal, signature;
    // Without the medal table the strings stay empty, so the four pictures are released and just
    // the player's line and the fixed signed text can still hold words.
    if (cMedalTable* table = cMedalTable::Instance()) {
        table->GetCertificateWords(promotion, &first, &second);
        table->GetMedal(entry.medal, &large, &medium, &small, &title, &name, &citation);
        table->GetNation(promotion, kNation, &seal, &signature, &department, &wording, &signer);
    }
    LoadPicture(&mPictures[kLarge], large);
    LoadPicture(&mPictures[kMedium], medium);
    LoadPicture(&mPictures[kSeal], seal);
    LoadPicture(&mPictures[kSignature], signature);
    const cWideText texts[kLabels] = {department, wording, name,     first,
                                      playerLine, second,  citation, TextOf(kSignedText),
                                      signer};
    for (int32_t i = 0; i < kLabels; ++i) mLabels[i].SetText(texts[i]);
}

void cMedalCertificate::UpdateButtons() {
    // With three entries, index 0 disables the previous button and index 2 the next one, as 2 + 1
    // is not below 3. A single entry disables both.
    mPrevious.SetState(mCurrent > 0 ? 1 : 2);
    mNext.SetState(mCurrent + 1 < int32_t(mEntries.size()) ? 1 : 2);
}
