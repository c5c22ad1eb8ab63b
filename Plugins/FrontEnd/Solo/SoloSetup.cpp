/*
 * Runs the page where a solo player picks a scenario and an aircraft, then flies or leaves.
 * Creation fills the menus from the catalogs, keeping what suits the page's side and mode, and
 * writes the refused files onto the page where a menu stays empty. The first pass of OnProcess
 * makes an initial choice; every pass then turns menu clicks into selections, which update the
 * pictures and names and are stored in the shared scenario catalog and player craft. Flying and
 * leaving only raise flags for the owner. Side and mode must be set before creation, since the
 * menus are filled only there.
 */
#include "Plugins/FrontEnd/Solo/SoloSetup.h"

#include <algorithm>
#include <vector>

#include "Plugins/FrontEnd/Solo/SoloKit.h"
#include "Plugins/FrontEnd/Kit/DataNotice.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/PaneKit/FontManager.h"

namespace {

// Used both to draw the labels and to measure where the reasons' lines break; the two must agree,
// or lines would be broken for a width the label does not have.
constexpr int32_t kNameFont = 1112;
constexpr int32_t kPictureSize = 96;
// Keys, not shown texts: OnProcess compares a clicked entry's second key with these two.
constexpr const char* kMainMenuKey = "MainMenu";
constexpr const char* kDesktopKey = "Desktop";
constexpr int32_t kMainMenuText = 360;
constexpr int32_t kDesktopText = 361;
constexpr int32_t kNoScenarioText = 368;
constexpr int32_t kNoAircraftText = 369;
// Why a menu is empty stands where its choice would: the heading in the name's box, the refused
// files in the picture's, each box's own dark ground under the white letters.
constexpr int32_t kNameY = 327, kNameW = 107, kNameH = 15;
constexpr int32_t kScenarioNameX = 38, kAircraftNameX = 494;
constexpr int32_t kPictureY = 360;
// Each picture is centred under its name's box: (107 - 96) / 2 is about 6, so 38 gives 44 and 494
// gives 500.
constexpr int32_t kScenarioPictureX = 44, kAircraftPictureX = 500;

bool PlaceNameLabel(cPanel* page, cTextLabel* label, int32_t x) {
    page->PlaceChild(label, x, kNameY, kNameW, kNameH);
    label->Setup(kNameFont, 1, 0, 0, kOpaqueWhite, 1, 0, 0, 0);
    return page->AddChild(label);
}

// Only the host player of the game chooses the scenario (solo: always the local player).
bool IsLocalPlayerHost() {
    cRoster* roster = cRoster::Instance();
    bool host = false;
    // Without a roster, or when it cannot answer, the player counts as not the host.
    return roster && roster->IsLocalPlayerHost(&host) && host;
}

std::u16string Wide(const std::string& text) {
    std::u16string wide;
    // The step through uint8_t keeps bytes above 127 from being sign-extended where char is
    // signed: 0xE9 becomes 0x00E9, not 0xFFE9. Each byte becomes one character; no multi-byte
    // encoding is decoded.
    for (const char c : text) wide.push_back(char16_t(uint8_t(c)));
    return wide;
}

// Whether the text stands on one line of the font in that width, as the label lays it out.
bool OnOneLine(int32_t font, const std::u16string& text, int32_t width) {
    cFontManager* fonts = cFontManager::Instance();
    // One letter's height stands for the height of a single line; a text that wraps in the same
    // width measures higher.
    int32_t one = 0, height = 0;
    // Without the font nothing can be measured, nor drawn.
    if (!fonts || !fonts->MeasureBox(font, 0, u"X", width, &one)) return true;
    // A text that cannot be measured counts as not fitting, unlike a missing font above, where
    // everything fits and WordLines cuts no word.
    return fonts->MeasureBox(font, 0, text, width, &height) && height <= one;
}

// The lines of a text broken between words to fit the width. A word wider than the width (a
// long file name) is broken after a folder's separator, and only where it has none that fits,
// at the last character that does.
std::vector<std::u16string> WordLines(int32_t font, const std::u16string& text, int32_t width) {
    std::vector<std::u16string> lines;
    std::u16string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(u' ', at);
        if (end == std::u16string::npos) end = text.size();
        std::u16string word = text.substr(at, end - at);
        // Steps over the space. After the last word this passes the text's size, which ends the
        // loop; of several spaces in a row, the extra ones give empty words, skipped below.
        at = end + 1;
        if (word.empty()) continue;
        if (!line.empty() && OnOneLine(font, line + u' ' + word, width)) {
            line += u' ' + word;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        // Whole lines are cut off the front until the rest fits; that rest becomes the current
        // line, so the next word may still join it. A single character is never cut, even when it
        // is too wide.
        while (word.size() > 1 && !OnOneLine(font, word, width)) {
            size_t cut = 0, separatorCut = 0;
            // Tries ever longer beginnings and stops at the first that does not fit. With room for
            // 8 characters, "maps/north/a.dat" reaches cut 8 and separatorCut 5, so "maps/"
            // becomes a line; then "north/" is cut off and "a.dat" remains.
            for (size_t k = 1; k < word.size() && OnOneLine(font, word.substr(0, k), width); ++k) {
                cut = k;
                if (word[k - 1] == u'/' || word[k - 1] == u'\\') separatorCut = k;
            }
            // At least one character must go each time, or the loop around this would never end.
            cut = separatorCut ? separatorCut : std::max<size_t>(cut, 1);
            lines.push_back(word.substr(0, cut));
            word.erase(0, cut);
        }
        line = word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Each refused file's line on lines of its own, broken to the width of the reason's box.
cWideText ReasonText(const std::vector<std::string>& problems, int32_t width) {
    cWideText text;
    for (const std::string& problem : problems) {
        for (const std::u16string& line : WordLines(kNameFont, Wide(problem), width)) {
            // The break goes in front of every line but the first, so the text neither starts nor
            // ends with an empty line.
            if (!text.Text().empty()) text.Text().push_back(u'\n');
            text.Text() += line;
        }
    }
    return text;
}

// The heading over the name's box, the files in the picture's.
bool PlaceReason(cPanel* page, cTextLabel* name, cTextLabel* label, int32_t pictureX,
                 int32_t headingId, const std::vector<std::string>& problems) {
    // Replaces the text of the name label, which must already exist. The heading stays, because
    // with an empty menu no initial choice is made that would write a name over it.
    name->SetText(TextOf(headingId));
    page->PlaceChild(label, pictureX, kPictureY, kPictureSize, kPictureSize);
    label->Setup(kNameFont, 0, 0, 0, kOpaqueWhite, 0, 0, 0, 0);
    // The reason carries its own line breaks, so the label has to allow more than one line.
    label->SetSingleLine(false);
    label->SetText(ReasonText(problems, kPictureSize));
    return page->AddChild(label);
}

}  // namespace

// Any pair not named here, side 0 with mode 1 or a side still at -1 among them, gets entry 1.
const char* SetupPageImage(int32_t side, int32_t mode) {
    if (side == 0 && mode == 0) return kSetupPageFiles[0].name;
    if (side == 1 && mode == 0) return kSetupPageFiles[2].name;
    if (side == 1 && mode == 1) return kSetupPageFiles[3].name;
    return kSetupPageFiles[1].name;
}

cSoloSetupPage::~cSoloSetupPage() {
    // Comes before DeleteChildren, so that the panel is cleared while its children still exist.
    Clear();
    DeleteChildren();
}

// Resetting an empty pointer does nothing, so this may run in OnDestroy and again in the
// destructor.
void cSoloSetupPage::DeleteChildren() {
    mScenarioButton.reset();
    mAircraftButton.reset();
    mFlyButton.reset();
    mExitMenuButton.reset();
    mFullPageButton.reset();
    mScenarioMenu.reset();
    mAircraftMenu.reset();
    mExitMenu.reset();
    mScenarioPicture.reset();
    mScenarioName.reset();
    mAircraftPicture.reset();
    mAircraftName.reset();
    mScenarioReason.reset();
    mAircraftReason.reset();
}

bool cSoloSetupPage::PassesScenarioFilter(int32_t index) const {
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    // Both start false, and a query that fails counts as unsupported: a scenario passes only when
    // the catalog confirms mode and side.
    bool mode = false, side = false;
    return catalog && catalog->SupportsMode(index, mMode, &mode) && mode &&
           catalog->SupportsSide(index, mSide, &side) && side;
}

bool cSoloSetupPage::PassesAircraftFilter(int32_t index, bool needRead) const {
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    bool read = true, onSide = false, player = false;
    if (!catalog) return false;
    // The menu asks for types whose resource was read; the check of a craft chosen earlier passes
    // needRead as false and looks only at side and player type.
    if (needRead && !(catalog->IsResourceRead(index, &read) && read)) return false;
    return catalog->IsOnSide(index, mSide, &onSide) && onSide &&
           catalog->IsPlayerType(index, &player) && player;
}

void cSoloSetupPage::FillScenarioMenu() {
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    if (!catalog) return;
    for (int32_t i = 0; i < catalog->GetCount(); ++i) {
        if (!PassesScenarioFilter(i)) continue;
        std::string name;
        cWideText shown;
        catalog->GetName(i, &name);
        catalog->GetDisplayName(i, &shown);
        // The name goes in as the second key, which SelectScenario later looks up; the shown text
        // is for display only.
        mScenarioMenu->AddEntry("", name, shown);
    }
}

void cSoloSetupPage::FillAircraftMenu() {
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    if (!catalog) return;
    for (int32_t i = 0; i < catalog->GetCount(); ++i) {
        if (!PassesAircraftFilter(i, true)) continue;
        std::string folder, name;
        cWideText shown;
        catalog->GetFolder(i, &folder);
        catalog->GetName(i, &name);
        catalog->GetDisplayName(i, &shown);
        // Folder and name together identify a type, so both go in as keys and come back to
        // SelectAircraft on a click.
        mAircraftMenu->AddEntry(folder, name, shown);
    }
}

// A menu left short would leave the player guessing: the data files that took a choice away
// are named over the page, a refused map whose file names this page's game among them.
void cSoloSetupPage::ShowWhyMenusAreEmpty() const {
    if (mScenarioMenu->EntryCount() == 0) {
        ShowRefusedMaps();
    } else if (cScenarioCatalog* catalog = cScenarioCatalog::Instance()) {
        for (int32_t i = 0; i < catalog->GetCount(); ++i) {
            bool names = false;
            if (catalog->NamesSoloGame(i, mMode, mSide, &names) && names) ShowMapProblem(i);
        }
    }
    if (mAircraftMenu->EntryCount() == 0) ShowRefusedTypes();
}

// The player reads on the page itself why there is nothing to choose: the files refused.
bool cSoloSetupPage::PlaceReasons() {
    mScenarioReason.reset();
    mAircraftReason.reset();
    bool result = true;
    if (mScenarioMenu->EntryCount() == 0) {
        // An empty menu with no refused files gets no heading and no list: there would be no
        // reason to give.
        const std::vector<std::string> lines = RefusedMapLines();
        if (!lines.empty()) {
            mScenarioReason = std::make_unique<cTextLabel>();
            result = PlaceReason(this, mScenarioName.get(), mScenarioReason.get(),
                                 kScenarioPictureX, kNoScenarioText, lines) &&
                     result;
        }
    }
    if (mAircraftMenu->EntryCount() == 0) {
        const std::vector<std::string> lines = RefusedTypeLines();
        if (!lines.empty()) {
            mAircraftReason = std::make_unique<cTextLabel>();
            result = PlaceReason(this, mAircraftName.get(), mAircraftReason.get(),
                                 kAircraftPictureX, kNoAircraftText, lines) &&
                     result;
        }
    }
    return result;
}

bool cSoloSetupPage::OnCreate() {
    Clear();
    mScenarioButton = std::make_unique<cClickButton>();
    mAircraftButton = std::make_unique<cClickButton>();
    mFlyButton = std::make_unique<cClickButton>();
    mExitMenuButton = std::make_unique<cClickButton>();
    mFullPageButton = std::make_unique<cClickButton>();
    mScenarioMenu = std::make_unique<cSoloSetupMenu>();
    mAircraftMenu = std::make_unique<cSoloSetupMenu>();
    mExitMenu = std::make_unique<cSoloSetupMenu>();
    mScenarioPicture = std::make_unique<cPicture>();
    mScenarioName = std::make_unique<cTextLabel>();
    mAircraftPicture = std::make_unique<cPicture>();
    mAircraftName = std::make_unique<cTextLabel>();
    if (!cPanel::OnCreate()) return false;
    // The image is looks only: a page without it still works and can be left, and shows its
    // buttons' captions in place of the image's.
    if (!LoadImage("", SetupPageImage(mSide, mMode))) {
        CaptionButton(mScenarioButton.get(), kScenarioCaption);
        CaptionButton(mAircraftButton.get(), kAircraftCaption);
        CaptionButton(mFlyButton.get(), kFlyCaption);
        CaptionButton(mExitMenuButton.get(), kExitCaption);
    }

    // Both menus must be filled before the notices, the FLY button and the reasons below, which
    // all go by the entry counts.
    FillScenarioMenu();
    FillAircraftMenu();
    mExitMenu->AddEntry("", kMainMenuKey, TextOf(kMainMenuText));
    mExitMenu->AddEntry("", kDesktopKey, TextOf(kDesktopText));
    ShowWhyMenusAreEmpty();

    // Covers the whole page; OnProcess hands it to RunMenuBar along with the pairs of buttons and
    // menus.
    bool result = PlaceClickButton(this, mFullPageButton.get(), 0, 0, mW, mH, 0, 1);
    result = PlaceClickButton(this, mScenarioButton.get(), 38, 11, 114, 31, 1,
                              IsLocalPlayerHost() ? 1 : 2) &&
             result;
    result = PlaceClickButton(this, mAircraftButton.get(), 188, 11, 114, 31, 1, 1) && result;
    // Without a scenario the host could not prepare a flight, without an aircraft it could not
    // start one: FLY waits for both.
    const bool flyable = mScenarioMenu->EntryCount() > 0 && mAircraftMenu->EntryCount() > 0;
    // Decided once, at creation: no later step looks at the entry counts again to change the
    // button.
    result =
        PlaceClickButton(this, mFlyButton.get(), 338, 11, 114, 31, 1, flyable ? 1 : 2) && result;
    result = PlaceClickButton(this, mExitMenuButton.get(), 488, 11, 114, 31, 1, 1) && result;

    result = PlaceNameLabel(this, mScenarioName.get(), kScenarioNameX) && result;
    result = PlaceNameLabel(this, mAircraftName.get(), kAircraftNameX) && result;
    PlaceChild(mScenarioPicture.get(), kScenarioPictureX, kPictureY, kPictureSize, kPictureSize);
    result = AddChild(mScenarioPicture.get()) && result;
    PlaceChild(mAircraftPicture.get(), kAircraftPictureX, kPictureY, kPictureSize, kPictureSize);
    result = AddChild(mAircraftPicture.get()) && result;
    // Needs the name labels placed above, since it writes the headings into them; the lists of
    // files take the same rectangles as the pictures.
    result = PlaceReasons() && result;

    // Each menu hangs 12 to the left of its button and 5 below its foot: 38 - 12 = 26, and 11 + 31
    // + 5 = 47.
    result = PlaceDropMenu(this, mScenarioMenu.get(), 26, 47) && result;
    result = PlaceDropMenu(this, mAircraftMenu.get(), 176, 47) && result;
    result = PlaceDropMenu(this, mExitMenu.get(), 476, 47) && result;
    // Leaves the initial choice to the first OnProcess, when the menus and labels are all in
    // place.
    mJustCreated = true;
    return result;
}

bool cSoloSetupPage::OnDestroy() {
    cPanel::OnDestroy();
    DeleteChildren();
    return true;
}

bool cSoloSetupPage::SelectScenario(const std::string& mapName) {
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    bool found = false;
    int32_t index = -1;
    // An unknown name returns here, before the picture, the label or the catalog's choice is
    // touched.
    if (!catalog || !catalog->FindByName(mapName, &found, &index) || !found) return false;
    std::string folder, picture;
    cWideText shown;
    catalog->GetFolder(index, &folder);
    catalog->GetMapPicture(index, &picture);
    catalog->GetDisplayName(index, &shown);
    // The picture and the label may be absent, as after OnDestroy; the choice itself is stored all
    // the same.
    if (mScenarioPicture) mScenarioPicture->LoadImage(folder.c_str(), picture.c_str());
    if (mScenarioName) mScenarioName->SetText(shown);
    catalog->SetDefaultScenario(true, mapName);
    // An empty selection names no scenario, so the one to fly is the default just set.
    catalog->SelectScenario(false, "");
    return true;
}

bool cSoloSetupPage::SelectAircraft(const std::string& folder, const std::string& name) {
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    cPlayerCraft* craft = cPlayerCraft::Instance();
    bool found = false;
    int32_t index = -1;
    // Both the catalog and the player craft are needed before anything changes, so the page cannot
    // show an aircraft that was not handed to the craft.
    if (!catalog || !craft || !catalog->FindType(folder, name, &found, &index) || !found)
        return false;
    std::string animation;
    cWideText shown;
    catalog->GetMenuAnimation(index, &animation);
    catalog->GetDisplayName(index, &shown);
    if (mAircraftPicture) mAircraftPicture->LoadImage(folder.c_str(), animation.c_str());
    if (mAircraftName) mAircraftName->SetText(shown);
    craft->Choose(true, folder, name);
    return true;
}

bool cSoloSetupPage::ChooseInitialScenario() {
    if (!mScenarioMenu || mScenarioMenu->EntryCount() == 0) return false;
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    // The first entry is the fallback. An earlier selection replaces it only when the catalog
    // still finds it and it suits this page: one that does not support side 1 gives way to entry 0
    // on a page for side 1.
    std::string chosen = mScenarioMenu->SecondKey(0);
    std::string selection;
    bool found = false;
    int32_t index = -1;
    if (catalog && catalog->GetSelection(nullptr, &selection, nullptr) &&
        catalog->FindByName(selection, &found, &index) && found && PassesScenarioFilter(index))
        chosen = selection;
    return SelectScenario(chosen);
}

bool cSoloSetupPage::ChooseInitialAircraft() {
    if (!mAircraftMenu || mAircraftMenu->EntryCount() == 0) return false;
    cPlayerCraft* craft = cPlayerCraft::Instance();
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    std::string folder = mAircraftMenu->FirstKey(0);
    std::string name = mAircraftMenu->SecondKey(0);
    bool found = false;
    int32_t index = -1;
    // An aircraft chosen earlier is kept when it is still found, on this side and a player type;
    // otherwise the menu's first entry is taken.
    if (craft && catalog && craft->IsChosen() &&
        catalog->FindType(craft->Folder(), craft->TypeName(), &found, &index) && found &&
        PassesAircraftFilter(index, false)) {
        folder = craft->Folder();
        name = craft->TypeName();
    }
    return SelectAircraft(folder, name);
}

bool cSoloSetupPage::OnProcess() {
    cPanel::OnProcess();
    if (mJustCreated) {
        mJustCreated = false;
        // The aircraft is chosen only after a scenario was; with no scenario the craft keeps
        // whatever choice it had.
        if (ChooseInitialScenario()) ChooseInitialAircraft();
    }
    if (!cModeFlags::Instance() || !mScenarioMenu || !mAircraftMenu || !mExitMenu) return true;
    bool clicked = true;
    std::string first, second;
    // Takes every click waiting in the menu, so of several in one pass the last one stands.
    while (mScenarioMenu->TakeClickedEntry(&clicked, nullptr, &second) && clicked) {
        // A failed selection ends the whole pass: the menus after it, FLY and the menu bar wait
        // for the next one.
        if (!SelectScenario(second)) return true;
    }
    while (mAircraftMenu->TakeClickedEntry(&clicked, &first, &second) && clicked) {
        if (!SelectAircraft(first, second)) return true;
    }
    while (mExitMenu->TakeClickedEntry(&clicked, nullptr, &second) && clicked) {
        if (second == kMainMenuKey) mBackChosen = true;
        if (second == kDesktopKey) mExitChosen = true;
    }
    if (mFlyButton->ClickCount() != 0) {
        // The count is reset whatever its size, so several clicks between two passes make one
        // request.
        mFlyButton->ResetClickCount();
        mFlyChosen = true;
    }
    RunMenuBar(mFullPageButton.get(), {{mScenarioButton.get(), mScenarioMenu.get()},
                                       {mAircraftButton.get(), mAircraftMenu.get()},
                                       {mExitMenuButton.get(), mExitMenu.get()}});
    return true;
}
