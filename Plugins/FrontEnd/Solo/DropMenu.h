#pragma once
// The drop-down menus of the solo pages: a column of entry buttons, 20 pixels apart, over an
// image tiled down from a small strip (its body rows repeated, its bottom edge last). Each entry
// carries two keys and its shown text; the owner fills the entries before it opens the menu,
// and the buttons are made at creation. Destroying the menu empties it.
#include <memory>
#include <string>
#include <vector>

#include "Plugins/FrontEnd/Kit/PushButton.h"

// How a menu looks: its width, its strip image (body rows 0 .. bodyRows - 1 tiled, the bottom
// edge of 16 rows from edgeRow) and where the entries' buttons and labels sit.
struct sDropMenuLook {
    const char* image;
    int32_t width;
    int32_t imageHeight;
    int32_t bodyRows;
    int32_t edgeRow;
    int32_t buttonW;
    int32_t labelAlign;
    int32_t labelRightMargin;
};

// The main menu's list and the setup page's menus.
inline constexpr sDropMenuLook kSoloListLook = {"SoloMainMenu.pcx", 217, 104, 88, 88, 200, 1, 10};
inline constexpr sDropMenuLook kSoloSetupLook = {"SoloSetupMenu.pcx", 138, 49, 32, 33, 121, 0, 0};

class cDropMenu : public cPanel {
  public:
    static constexpr int32_t kEntryH = 20;
    static constexpr int32_t kEdgeH = 16;

    explicit cDropMenu(const sDropMenuLook& look) : mLook(look) {}
    ~cDropMenu() override;

    // False, and nothing added, when an entry with both keys equal is there already.
    bool AddEntry(const std::string& first, const std::string& second, const cWideText& text);
    // The first button (in entry order) with a click gives its keys; *clicked false otherwise.
    bool TakeClickedEntry(bool* clicked, std::string* first, std::string* second);
    void GetSize(int32_t* width, int32_t* height) const;

    bool OnCreate() override;
    bool OnDestroy() override;

    int32_t EntryCount() const { return int32_t(mEntries.size()); }
    const std::string& FirstKey(int32_t index) const { return mEntries.at(index).first; }
    const std::string& SecondKey(int32_t index) const { return mEntries.at(index).second; }
    const cWideText& EntryText(int32_t index) const { return mEntries.at(index).text; }
    cClickButton* EntryButton(int32_t index);  // null before creation or outside the menu

  private:
    struct sEntry {
        std::string first;
        std::string second;
        cWideText text;
    };
    bool TileImage();

    sDropMenuLook mLook;
    std::vector<sEntry> mEntries;
    std::vector<std::unique_ptr<cClickButton>> mButtons;
};

// The main menu's lists: one key an entry.
class cSoloListMenu : public cDropMenu {
  public:
    cSoloListMenu();
    bool AddEntry(const std::string& key, const cWideText& text) {
        return cDropMenu::AddEntry(key, key, text);
    }
    bool TakeClickedEntry(bool* clicked, std::string* key) {
        return cDropMenu::TakeClickedEntry(clicked, key, nullptr);
    }
};

// The setup page's menus: two keys an entry (a folder and a name, or an empty key and a name).
class cSoloSetupMenu : public cDropMenu {
  public:
    cSoloSetupMenu();
};

// Places the menu at (x, y) of the page with its size, hidden, and adds it as a sub-panel.
bool PlaceDropMenu(cPanel* page, cDropMenu* menu, int32_t x, int32_t y);

// The bar of a menu page: each bar button opens its menu; a click anywhere (the full-page
// button under everything) first closes them all; while one menu is open, moving over another
// enabled bar button switches to its menu.
struct sMenuBarEntry {
    cPushButton* button;
    cDropMenu* menu;
};
void RunMenuBar(cPushButton* fullPage, const std::vector<sMenuBarEntry>& bar);
