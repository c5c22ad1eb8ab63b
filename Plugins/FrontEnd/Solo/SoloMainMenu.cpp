/*
 * Builds a menu bar of two drop lists and an exit button above a full-page button, and turns
 * clicks into flags that the owner polls and clears. OnProcess empties the click queues of both
 * lists and matches each key against the table it was added from, which yields a side and mode or
 * an options page index. The menu does not close itself; it only records the choice.
 */
#include "Plugins/FrontEnd/Solo/SoloMainMenu.h"

#include <iterator>

#include "Plugins/FrontEnd/Solo/SoloKit.h"

namespace {

// The key comes back from the list on a click and must be unique in the table; the text is looked
// up separately through textId and plays no part in matching.
struct sGameEntry {
    const char* key;
    int32_t textId;
    int32_t side;
    int32_t mode;
};
constexpr sGameEntry kGameEntries[] = {
    {"AXIS FREE FLIGHT", 370, 1, 0},
    {"AXIS TRAINING", 371, 1, 1},
    {"ALLIED FREE FLIGHT", 372, 0, 0},
    {"ALLIED TRAINING", 373, 0, 1},
};

}  // namespace

cSoloMainMenu::~cSoloMainMenu() {
    Clear();
    DeleteChildren();
}

void cSoloMainMenu::DeleteChildren() {
    mGameButton.reset();
    mOptionsButton.reset();
    mExitButton.reset();
    mFullPageButton.reset();
    mGameList.reset();
    mOptionsList.reset();
}

bool cSoloMainMenu::OnCreate() {
    Clear();
    mGameButton = std::make_unique<cClickButton>();
    mOptionsButton = std::make_unique<cClickButton>();
    mExitButton = std::make_unique<cClickButton>();
    mFullPageButton = std::make_unique<cClickButton>();
    mGameList = std::make_unique<cSoloListMenu>();
    mOptionsList = std::make_unique<cSoloListMenu>();
    if (!cPanel::OnCreate()) return false;
    // The image is looks only: a page without it still works and can be left, and shows its
    // buttons' captions in place of the image's.
    if (!LoadImage(kMainMenuFile.folder, kMainMenuFile.name)) {
        CaptionButton(mGameButton.get(), kPlaySoloCaption);
        CaptionButton(mOptionsButton.get(), kOptionsCaption);
        CaptionButton(mExitButton.get(), kExitCaption);
    }
    // The earlier result stands on the right of each &&, so every child is still placed after one
    // has failed.
    bool result = true;
    // The full-page button first: it lies under the others, so every click reaches it too.
    result = PlaceClickButton(this, mFullPageButton.get(), 0, 0, mW, mH, 0) && result;
    // The buttons end at y 42 (11 + 31) and the lists start at 47; each list begins 12 pixels left
    // of its button, 27 against 39 and 256 against 268.
    result = PlaceClickButton(this, mGameButton.get(), 39, 11, 192, 31, 1) && result;
    result = PlaceClickButton(this, mOptionsButton.get(), 268, 11, 192, 31, 1) && result;
    result = PlaceClickButton(this, mExitButton.get(), 497, 11, 103, 31, 1) && result;
    for (const sGameEntry& entry : kGameEntries)
        mGameList->AddEntry(entry.key, TextOf(entry.textId));
    result = PlaceDropMenu(this, mGameList.get(), 27, 47) && result;
    for (size_t page = 0; page < std::size(kOptionsEntryKeys); ++page)
        mOptionsList->AddEntry(kOptionsEntryKeys[page], TextOf(kOptionsTitleTexts[page]));
    result = PlaceDropMenu(this, mOptionsList.get(), 256, 47) && result;
    mJustCreated = true;
    return result;
}

bool cSoloMainMenu::OnDestroy() {
    cPanel::OnDestroy();
    DeleteChildren();
    return true;
}

// "AXIS TRAINING" gives side 1 and mode 1; a key that is not in the table changes nothing and
// starts nothing.
void cSoloMainMenu::ChooseGame(const std::string& key) {
    for (const sGameEntry& entry : kGameEntries) {
        if (key != entry.key) continue;
        mSide = entry.side;
        mMode = entry.mode;
        mStartChosen = true;
    }
}

bool cSoloMainMenu::OnProcess() {
    cPanel::OnProcess();
    mJustCreated = false;
    // Clicked entries are taken one at a time until none is left; if several game entries are
    // waiting, the last one decides side and mode.
    bool clicked = true;
    std::string key;
    while (mGameList && mGameList->TakeClickedEntry(&clicked, &key) && clicked) ChooseGame(key);
    while (mOptionsList && mOptionsList->TakeClickedEntry(&clicked, &key) && clicked) {
        for (size_t page = 0; page < std::size(kOptionsEntryKeys); ++page) {
            if (key != kOptionsEntryKeys[page]) continue;
            // The position in kOptionsEntryKeys is the page's kind, so the order of that array
            // must match the kinds the options page switches on.
            mOptionsPage = int32_t(page);
            mOptionsChosen = true;
        }
    }
    if (mExitButton && mExitButton->ClickCount() != 0) {
        // Several clicks since the last frame count as one exit request.
        mExitButton->ResetClickCount();
        mExitChosen = true;
    }
    if (mGameButton && mOptionsButton && mGameList && mOptionsList) {
        RunMenuBar(mFullPageButton.get(), {{mGameButton.get(), mGameList.get()},
                                           {mOptionsButton.get(), mOptionsList.get()}});
    }
    return true;
}
