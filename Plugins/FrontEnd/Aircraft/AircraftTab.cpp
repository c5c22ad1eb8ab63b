/*
 * Joins the aircraft choice to the loadout rows of the chosen type. On each process pass Refresh
 * compares the selection panel's type with the one the rows show and reads the rows again from the
 * occupant catalogue when they differ. A click on a row goes through Select into the catalogue,
 * the rows are set from what it then holds, and Reapply remakes the player's craft. Button states
 * carry the display throughout: 0 is chosen, 1 offered, 2 unavailable.
 */
#include "Plugins/FrontEnd/Aircraft/AircraftTab.h"

#include <iterator>
#include <type_traits>

#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"

namespace {

constexpr int32_t kFont = 2008;
constexpr int32_t kCountTemplate = 3102;
constexpr int32_t kRowX = 311, kRowW = 196, kRowH = 12;

// The placing loops in OnCreate index these image tables by row number, so a table and its row
// count must change together.
static_assert(std::size(kGunRowImages) == cAircraftTab::kGunRows);
static_assert(std::size(kBombRowImages) == cAircraftTab::kBombRows);

constexpr eLoadoutFamily kFamilies[] = {eLoadoutFamily::kGun, eLoadoutFamily::kBomb,
                                        eLoadoutFamily::kTorpedo, eLoadoutFamily::kRocket};

// The player's craft is made again with the loadout just written.
void Reapply() {
    if (cPlayerCraft* craft = cPlayerCraft::Instance()) craft->Reapply();
}

// The button type decides the behaviour: select buttons for guns and bombs, toggles for the two
// switches. Images and button are set here because the row's own OnCreate loads the images by
// these names and fails without a button.
template <class tButton>
bool PlaceRow(cAircraftTab* tab, cLoadoutRow* row, int32_t y, const sRowImages& images) {
    tab->PlaceChild(row, kRowX, y, kRowW, kRowH);
    row->SetImages(images.on, images.off, images.disabled);
    if constexpr (std::is_same_v<tButton, cSelectButton>) {
        row->CreateSelectButton();
    } else {
        row->CreateToggleButton();
    }
    return tab->AddSubPanel(row);
}

}  // namespace

// ---- Loadout row ----

cLoadoutRow::~cLoadoutRow() {
    // The row's children are taken out while the button and the count label still exist.
    Clear();
    mButton.reset();
}

void cLoadoutRow::SetImages(const std::string& on, const std::string& off,
                            const std::string& disabled) {
    mOnImage = on;
    mOffImage = off;
    mDisabledImage = disabled;
}

template <class tButton>
tButton* cLoadoutRow::RemakeButton() {
    // The old button must leave the panel first, since the assignment to mButton below deletes it.
    // The returned pointer is only lent; the row owns the button.
    if (mButton) RemoveSubPanel(mButton.get());
    auto button = std::make_unique<tButton>();
    tButton* made = button.get();
    mButton = std::move(button);
    return made;
}

cSelectButton* cLoadoutRow::CreateSelectButton() {
    return RemakeButton<cSelectButton>();
}

cToggleButton* cLoadoutRow::CreateToggleButton() {
    return RemakeButton<cToggleButton>();
}

bool cLoadoutRow::SetCount(bool show, int32_t count) {
    if (!show) return true;
    cTextModule* module = cTextModule::Instance();
    int32_t handle = 0;
    cWideText text;
    // A sentence is begun, given its number and ended, in that order, under one handle. Failure to
    // begin or end it leaves the label's old text in place.
    if (!module || !module->BeginSentence(kCountTemplate, &handle)) return false;
    module->AddSentenceInt(handle, count);
    if (!module->EndSentence(handle, &text)) return false;
    return mCount.SetText(text);
}

void cLoadoutRow::ClearCount() {
    mCount.SetText(cWideText());
}

bool cLoadoutRow::OnCreate() {
    Clear();
    if (!cPanel::OnCreate() || !mButton) return false;
    PlaceChild(mButton.get(), 0, 0, kLoadoutRowImageW, kLoadoutRowImageH);
    // The images are looks only: a row without them still chooses.
    mButton->LoadImages("", mOnImage.c_str(), "", mOffImage.c_str(), "", mDisabledImage.c_str());
    mButton->SetState(1);
    mButton->SetHover(2, 0, false);
    bool result = AddSubPanel(mButton.get());
    PlaceChild(&mCount, 154, 0, 30, 12);
    const cWideText count = mCount.Text();  // Setup empties the text
    mCount.Setup(kFont, 2, 0, 0, kOpaqueBlack, 2, 0, 0, 0);
    // A count set before the row's creation, as the tab's Refresh may do, thus survives Setup.
    mCount.SetText(count);
    return AddChild(&mCount) && result;
}

// ---- Aircraft tab ----

cAircraftTab::~cAircraftTab() {
    // The buttons, rows and selection panel are members and are destroyed before the base class,
    // so they are taken out of the panel first.
    Clear();
}

bool cAircraftTab::OnCreate() {
    Clear();
    if (!cPanel::OnCreate()) return false;
    LoadImage(kAircraftTabFile.folder, kAircraftTabFile.name);
    PlaceChild(&mSelectPanel, 44, 20, cAircraftSelectPanel::kWidth, cAircraftSelectPanel::kHeight);
    // The selection panel reads these settings in its own OnCreate, when it builds its list; set
    // later, they would not change the list.
    mSelectPanel.SetShowFirst(mChooseFirst);
    mSelectPanel.SetFilterSide(true);
    mSelectPanel.SetFilterScenario(true);
    mSelectPanel.SetSide(mSide);
    bool result = AddSubPanel(&mSelectPanel);
    PlaceChild(&mLeftUpper, 18, 12, 14, 66);
    PlaceChild(&mLeftLower, 18, 80, 14, 75);
    mLeftUpper.SetState(1);
    mLeftLower.SetState(1);
    result = AddSubPanel(&mLeftUpper) && result;
    result = AddSubPanel(&mLeftLower) && result;
    // Gun rows start at y 61 and the sixth at 61 + 12 * 5 = 121, ending at 133. The four bomb rows
    // run from 153 to 201, clear of the torpedo row at 205.
    for (int32_t i = 0; i < kGunRows; ++i)
        result =
            PlaceRow<cSelectButton>(this, &mGunRows[i], 61 + kRowH * i, kGunRowImages[i]) && result;
    for (int32_t i = 0; i < kBombRows; ++i)
        result = PlaceRow<cSelectButton>(this, &mBombRows[i], 153 + kRowH * i, kBombRowImages[i]) &&
                 result;
    result = PlaceRow<cToggleButton>(this, &mTorpedoRow, 205, kTorpedoRowImages) && result;
    result = PlaceRow<cToggleButton>(this, &mRocketRow, 220, kRocketRowImages) && result;
    Refresh();
    // The rows and the selection are made after this step and start afresh: the first process
    // pass fills them again whatever type was shown before.
    mShownAny = false;
    return result;
}

// Option 0 of a switch family has no row and gives null, as does an option out of range, so loops
// over the options must test the result.
cLoadoutRow* cAircraftTab::Row(eLoadoutFamily family, int32_t option) {
    switch (family) {
        case eLoadoutFamily::kGun:
            return GunRow(option);
        case eLoadoutFamily::kBomb:
            return BombRow(option);
        case eLoadoutFamily::kTorpedo:
            return option == 1 ? &mTorpedoRow : nullptr;
        case eLoadoutFamily::kRocket:
            return option == 1 ? &mRocketRow : nullptr;
    }
    return nullptr;
}

void cAircraftTab::Refresh() {
    const bool valid = mSelectPanel.IsSelectionValid();
    const int32_t type = mSelectPanel.SelectedType();
    // Validity is compared as well as the type, because the same index can turn from invalid to
    // valid.
    if (mShownAny && valid == mShownValid && type == mShownType) return;
    mShownAny = true;
    mShownValid = valid;
    // Stored before the loop because RefreshFamily reads the type from here.
    mShownType = type;
    for (eLoadoutFamily family : kFamilies) RefreshFamily(family);
}

// Each offered option's count is read from its file as it stands, so looking at a type never
// changes its loadout.
void cAircraftTab::RefreshFamily(eLoadoutFamily family) {
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    if (!catalog) return;
    // If no current option is reported, -1 matches no row and every offered row shows "off".
    int32_t current = -1;
    catalog->GetCurrentOption(family, mShownType, &current, nullptr);
    for (int32_t option = 0; option < cOccupantCatalog::OptionCount(family); ++option) {
        cLoadoutRow* row = Row(family, option);
        if (!row || !row->Button()) continue;
        bool available = false;
        catalog->IsOptionAvailable(family, mShownType, option, &available);
        int32_t count = 0;
        // The total is asked for only when the option is available. If it cannot be read the row
        // stays selectable, just without a number.
        const bool counted =
            available && catalog->GetOptionTotal(family, mShownType, option, &count);
        row->Button()->SetState(available ? 1 : 2);
        // A count from the type shown before must not stay beside a choice this one lacks.
        if (counted) {
            row->SetCount(true, count);
        } else {
            row->ClearCount();
        }
    }
    // Must follow the loop, which resets every row to 1 or 2. With option 2 current and option 3
    // unavailable, four bomb rows go from 1, 1, 1, 2 to 1, 1, 0, 2.
    ShowChosen(family, current);
}

void cAircraftTab::ShowChosen(eLoadoutFamily family, int32_t option) {
    for (int32_t i = 0; i < cOccupantCatalog::OptionCount(family); ++i) {
        cLoadoutRow* row = Row(family, i);
        cPushButton* button = row ? row->Button() : nullptr;
        // Unavailable rows are passed over, so even a current option that is unavailable keeps its
        // "disabled" look.
        if (!button || button->State() == 2) continue;
        button->SetState(i == option ? 0 : 1);
    }
}

// The rows then show what the loadout holds after the write, so a refused choice does not look
// chosen.
void cAircraftTab::Select(eLoadoutFamily family, int32_t option) {
    // Writes the loadout but does not remake the craft; OnProcess calls Reapply afterwards.
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    if (!catalog) return;
    const int32_t type = mSelectPanel.SelectedType();
    catalog->SetOption(family, type, option);
    int32_t current = -1;
    catalog->GetCurrentOption(family, type, &current, nullptr);
    ShowChosen(family, current);
}

bool cAircraftTab::OnProcess() {
    cPanel::OnProcess();
    // Runs before the row clicks are handled, so that the rows show the same type that Select
    // writes to.
    Refresh();
    if (mLeftLower.ClickCount() != 0) {
        mLeftLower.ResetClickCount();
        // Stays set until the owner clears it, so the request is not lost between passes.
        mToTasks = true;
    }
    if (mLeftUpper.ClickCount() != 0) {
        mLeftUpper.ResetClickCount();
        mToPilotList = true;
    }
    // If several rows of a family were clicked in one pass they are written in option order, and
    // the highest one is written last.
    for (eLoadoutFamily family : {eLoadoutFamily::kGun, eLoadoutFamily::kBomb}) {
        for (int32_t option = 0; option < cOccupantCatalog::OptionCount(family); ++option) {
            cPushButton* button = Row(family, option) ? Row(family, option)->Button() : nullptr;
            if (!button || button->ClickCount() == 0) continue;
            button->ResetClickCount();
            Select(family, option);
            Reapply();
        }
    }
    for (eLoadoutFamily family : {eLoadoutFamily::kTorpedo, eLoadoutFamily::kRocket}) {
        // Row gives a switch row for option 1 of both families, so only the button needs a null
        // test.
        cPushButton* button = Row(family, 1)->Button();
        if (!button || button->ClickCount() == 0) continue;
        button->ResetClickCount();
        // The switch has already turned: "on" now means loaded.
        Select(family, button->State() == 0 ? 1 : 0);
        Reapply();
    }
    return true;
}
