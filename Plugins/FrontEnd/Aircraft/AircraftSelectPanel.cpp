/*
 * Builds a list of catalogue indices that pass the filters, shows it five names at a time and
 * turns a click into the player's aircraft. OnCreate makes the children, fills the list and picks
 * the starting type; OnProcess then polls the buttons' click counts and calls Choose or ShowPage.
 * Those work on shared state: the list, the index of the first name shown, and the selected type
 * with its validity flag. The selected type is a catalogue index and need not be in the list.
 */
#include "Plugins/FrontEnd/Aircraft/AircraftSelectPanel.h"

#include <string>

#include "Plugins/FrontEnd/Kit/DataNotice.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"

namespace {

constexpr int32_t kFont = 2008;
constexpr int32_t kPictureSide = 96;  // the menu picture's file; rows 6..88 are shown
constexpr int32_t kPictureTop = 6;
// Five rows of 14 from y 16 start at 16, 30, 44, 58 and 72 and end at 86, just above the "more"
// strip at y 89. A taller row or a larger page would run into it.
constexpr int32_t kButtonX = 2, kButtonY = 16, kButtonW = 98, kButtonH = 14;

}  // namespace

cAircraftSelectPanel::~cAircraftSelectPanel() {
    // The children leave the panel before they are deleted, so it keeps no pointers to dead
    // objects.
    Clear();
    DeleteChildren();
}

// Leaves every pointer null, which is why Choose, ShowPage and OnProcess test each child before
// using it.
void cAircraftSelectPanel::DeleteChildren() {
    for (auto& button : mAircraftButtons) button.reset();
    mPicture.reset();
    mCaption.reset();
    mMoreButton.reset();
}

// False means a catalogue is missing; a list that comes out empty still answers true.
bool cAircraftSelectPanel::ListTypes() {
    cScenarioCatalog* scenarios = cScenarioCatalog::Instance();
    cOccupantCatalog* occupants = cOccupantCatalog::Instance();
    if (!scenarios || !occupants) return false;
    // The current scenario is the one selected for the game.
    std::string selected;
    bool found = false;
    int32_t index = -1;
    scenarios->GetSelection(nullptr, &selected, nullptr);
    scenarios->FindByName(selected, &found, &index);
    // A selection that is not found keeps the earlier index, which is 0 on a new panel.
    if (found) mScenario = index;
    // A panel made again lists each type once.
    mTypes.clear();
    for (int32_t i = 0; i < occupants->GetCount(); ++i) {
        // Both start false, so a query that writes no answer leaves the type out.
        bool read = false, player = false;
        occupants->IsResourceRead(i, &read);
        occupants->IsPlayerType(i, &player);
        if (!read || !player) continue;
        // Side -1 stands for no side and switches this filter off even when mFilterSide is set.
        if (mFilterSide && mSide != -1) {
            bool onSide = false;
            occupants->IsOnSide(i, mSide, &onSide);
            if (!onSide) continue;
        }
        if (mFilterScenario) {
            std::string name;
            bool allows = false;
            occupants->GetName(i, &name);
            scenarios->AllowsOccupant(mScenario, name, &allows);
            if (!allows) continue;
        }
        mTypes.push_back(i);
    }
    return true;
}

bool cAircraftSelectPanel::OnCreate() {
    // A creation that failed left its children in the maps: out before they are replaced.
    Clear();
    mPicture = std::make_unique<cPicture>();
    mCaption = std::make_unique<cTextLabel>();
    mMoreButton = std::make_unique<cClickButton>();
    for (auto& button : mAircraftButtons) button = std::make_unique<cClickButton>();
    if (!cPanel::OnCreate()) return false;
    if (!cPlayerCraft::Instance() || !ListTypes()) return false;
    // An empty list would leave the player guessing: the refused types are named instead.
    mEmptiedByRefusal = mTypes.empty() && ShowRefusedTypes();

    // The background is a look only: the panel works without it.
    LoadImage(kAircraftSelectFile.folder, kAircraftSelectFile.name);
    bool result = true;
    for (int32_t i = 0; i < kPageSize; ++i) {
        cClickButton* button = mAircraftButtons[i].get();
        PlaceChild(button, kButtonX, kButtonY + kButtonH * i, kButtonW, kButtonH);
        button->ShowLabels(true);
        button->SetupLabels(kFont, 0, 0, 0, kOpaqueBlack, 4, 0, 4, 0);
        button->SetHover(2, 0, false);
        button->SetState(1);
        button->SetDefaultShown(false);
        // AddSubPanel stands before the && so that the remaining children are still added after
        // one has failed.
        result = AddSubPanel(button) && result;
    }
    const sDataFile& more = kMoreAircraftFile;
    PlaceChild(mMoreButton.get(), 2, 89, more.width, more.height);
    mMoreButton->LoadImages(more.folder, more.name, more.folder, more.name, more.folder, more.name);
    mMoreButton->SetHover(1, 0, false);
    mMoreButton->SetState(1);
    result = AddSubPanel(mMoreButton.get()) && result;
    PlaceChild(mPicture.get(), 106, 2, kPictureSide, 83);
    result = AddChild(mPicture.get()) && result;
    PlaceChild(mCaption.get(), 106, 85, kPictureSide, 13);
    mCaption->Setup(kFont, 1, 1, 0, kOpaqueBlack, 3, 0, 0, 0);
    result = AddChild(mCaption.get()) && result;

    mJustCreated = true;
    cPlayerCraft* craft = cPlayerCraft::Instance();
    bool found = false;
    int32_t current = -1;
    // With mShowFirst set the craft is not looked up, found stays false and the first listed type
    // is taken.
    if (!mShowFirst && !craft->TypeName().empty())
        cOccupantCatalog::Instance()->FindType(craft->Folder(), craft->TypeName(), &found,
                                               &current);
    // The player's aircraft stays chosen even when this list does not name it.
    if (found) {
        Choose(current);
    } else {
        ChooseFirst();
    }
    // Needs the buttons and the list made above: it shows the buttons that were set up hidden and
    // gives them their names. A failed choice does not change OnCreate's result; IsSelectionValid
    // tells of it.
    ShowPage(0);
    return result;
}

bool cAircraftSelectPanel::Choose(int32_t index) {
    mSelectedType = index;
    // Stays false until every step below has succeeded, so an early return leaves the index set
    // but the selection invalid. Each step puts its own call before "&& ok" and therefore runs
    // even after an earlier failure.
    mSelectionValid = false;
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    cPlayerCraft* craft = cPlayerCraft::Instance();
    if (!catalog || !craft) return false;
    std::string folder, name, picture;
    cWideText shown;
    bool ok = catalog->GetFolder(index, &folder);
    ok = catalog->GetName(index, &name) && ok;
    ok = catalog->GetMenuAnimation(index, &picture) && ok;
    ok = catalog->GetDisplayName(index, &shown) && ok;

    // A type without its picture shows none rather than the last type's.
    cSurface image;
    const bool loaded =
        !picture.empty() && image.Load(kPictureSide, kPictureSide, folder.c_str(), picture.c_str());
    if (mPicture) {
        if (loaded) {
            ok = mPicture->CopySurfaceRect(image, 0, kPictureTop, kPictureSide, 83, 0, 0) && ok;
        } else {
            mPicture->Surface().Release();
        }
    }
    // A missing picture makes the selection invalid, although the craft is still chosen below.
    ok = loaded && ok;
    if (mCaption) mCaption->SetText(shown);
    ok = craft->Choose(true, folder, name) && ok;
    mSelectionValid = ok;
    return ok;
}

bool cAircraftSelectPanel::ChooseFirst() {
    if (mTypes.empty()) {
        // mSelectedType keeps its old value here, so test the validity flag before using it.
        mSelectionValid = false;
        return true;
    }
    return Choose(mTypes.front());
}

bool cAircraftSelectPanel::ShowPage(int32_t first) {
    const int32_t count = int32_t(mTypes.size());
    // An empty list gives first 0 and count 0, and the loop then hides every button.
    mFirstShown = first < 0 || first > count ? 0 : first;
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    for (int32_t i = 0; i < kPageSize; ++i) {
        cClickButton* button = mAircraftButtons[i].get();
        if (!button) continue;
        const bool shown = mFirstShown + i < count;
        button->SetDefaultShown(shown);
        if (!shown) continue;
        cWideText name;
        if (catalog) catalog->GetDisplayName(mTypes[size_t(mFirstShown + i)], &name);
        button->SetText(name);
    }
    return true;
}

bool cAircraftSelectPanel::OnProcess() {
    cPanel::OnProcess();
    mJustCreated = false;
    const int32_t count = int32_t(mTypes.size());
    for (int32_t i = 0; i < kPageSize; ++i) {
        cClickButton* button = mAircraftButtons[i].get();
        if (!button || button->ClickCount() == 0) continue;
        // Resetting before acting makes several clicks within one pass count as one.
        button->ResetClickCount();
        if (mFirstShown + i < count) Choose(mTypes[size_t(mFirstShown + i)]);
    }
    if (mMoreButton && mMoreButton->ClickCount() != 0) {
        mMoreButton->ResetClickCount();
        // With 12 types the pages start at 0, 5 and 10; from 10 the next start, 15, is not below
        // 12, so the list begins again at 0. Turning the page leaves the chosen type alone.
        ShowPage(mFirstShown + kPageSize < count ? mFirstShown + kPageSize : 0);
    }
    return true;
}

bool cAircraftSelectPanel::OnDestroy() {
    // The base class ends the panel while its children still exist; only then are they deleted.
    const bool result = cPanel::OnDestroy();
    DeleteChildren();
    return result;
}
