/*
 * Builds a drop-down menu from a list of entries and runs the bar that opens such menus. Entries
 * are collected first; the menu's height, its tiled image and its buttons are then worked out from
 * them, and button i belongs to entry i. Clicks stay counted on the buttons until TakeClickedEntry
 * or RunMenuBar resets them.
 */
#include "Plugins/FrontEnd/Solo/DropMenu.h"

#include <algorithm>

namespace {

constexpr int32_t kButtonX = 8;
constexpr int32_t kButtonY = 6;
constexpr int32_t kFont = 1116;
constexpr int32_t kLabelTop = 3, kLabelBottom = 0, kLabelLeft = 10;
// Room for the strip's top and bottom edges beyond the entries.
constexpr int32_t kMenuExtraH = 22;

}  // namespace

cDropMenu::~cDropMenu() {
    Clear();
}

bool cDropMenu::AddEntry(const std::string& first, const std::string& second,
                         const cWideText& text) {
    for (const sEntry& entry : mEntries) {
        if (entry.first == first && entry.second == second) return false;
    }
    mEntries.push_back({first, second, text});
    return true;
}

// True is returned with or without a click, so callers must look at *clicked. Only the first
// clicked button is reset; a click on a later one waits for the next call.
bool cDropMenu::TakeClickedEntry(bool* clicked, std::string* first, std::string* second) {
    if (clicked) *clicked = false;
    if (first) first->clear();
    if (second) second->clear();
    // Entries added after creation have no button yet, so only the pairs that exist are looked at.
    const size_t count = std::min(mButtons.size(), mEntries.size());
    for (size_t i = 0; i < count; ++i) {
        cClickButton* button = mButtons[i].get();
        if (!button || button->ClickCount() == 0) continue;
        button->ResetClickCount();
        if (clicked) *clicked = true;
        if (first) *first = mEntries[i].first;
        if (second) *second = mEntries[i].second;
        return true;
    }
    return true;
}

// Three entries give 20 * 3 + 22 = 82: 6 pixels above the buttons, 60 of buttons and the 16 of the
// bottom edge.
void cDropMenu::GetSize(int32_t* width, int32_t* height) const {
    if (width) *width = mLook.width;
    if (height) *height = kEntryH * int32_t(mEntries.size()) + kMenuExtraH;
}

cClickButton* cDropMenu::EntryButton(int32_t index) {
    return index >= 0 && index < int32_t(mButtons.size()) ? mButtons[size_t(index)].get() : nullptr;
}

bool cDropMenu::TileImage() {
    int32_t w = 0, h = 0;
    GetSize(&w, &h);
    cSurface work;
    cSurface strip;
    if (!work.Load(w, h, "", "") || !strip.Load(w, mLook.imageHeight, "", mLook.image))
        return false;
    // With 32 body rows and a height of 82, the 66 rows above the edge are filled in steps of 32,
    // 32 and 2. bodyRows must be above 0 or the loop would not end.
    for (int32_t offset = 0; offset < h - kEdgeH; offset += mLook.bodyRows) {
        const int32_t rows = std::min(mLook.bodyRows, h - kEdgeH - offset);
        work.BlitRect(strip, 0, 0, w, rows, 0, offset);
    }
    work.BlitRect(strip, 0, mLook.edgeRow, w, kEdgeH, 0, h - kEdgeH);
    return CopySurface(work);
}

bool cDropMenu::OnCreate() {
    mButtons.clear();
    if (!cPanel::OnCreate()) return false;
    // The image is looks only: a menu without it still works.
    TileImage();
    bool result = true;
    for (size_t i = 0; i < mEntries.size(); ++i) {
        auto button = std::make_unique<cClickButton>();
        PlaceChild(button.get(), kButtonX, kButtonY + kEntryH * int32_t(i), mLook.buttonW, kEntryH);
        button->ShowLabels(true);
        button->SetupLabels(kFont, mLook.labelAlign, 0, 0, kOpaqueWhite, kLabelTop, kLabelBottom,
                            kLabelLeft, mLook.labelRightMargin);
        button->SetText(mEntries[i].text);
        button->SetState(1);
        button->SetHover(1, 0, false);
        result = AddSubPanel(button.get()) && result;
        mButtons.push_back(std::move(button));
    }
    return result;
}

bool cDropMenu::OnDestroy() {
    cPanel::OnDestroy();
    mButtons.clear();
    // The entries go too, so the owner has to add them again before the menu is next created.
    mEntries.clear();
    return true;
}

cSoloListMenu::cSoloListMenu() : cDropMenu(kSoloListLook) {}

cSoloSetupMenu::cSoloSetupMenu() : cDropMenu(kSoloSetupLook) {}

bool PlaceDropMenu(cPanel* page, cDropMenu* menu, int32_t x, int32_t y) {
    int32_t w = 0, h = 0;
    // The size is taken from the entries present now; ones added later would not enlarge the
    // menu's place.
    menu->GetSize(&w, &h);
    page->PlaceChild(menu, x, y, w, h);
    menu->SetDefaultShown(false);
    return page->AddSubPanel(menu);
}

void RunMenuBar(cPushButton* fullPage, const std::vector<sMenuBarEntry>& bar) {
    auto hideAll = [&bar] {
        for (const sMenuBarEntry& entry : bar) entry.menu->SetDefaultShown(false);
    };
    // This comes before the bar buttons, so a click counted on both the full page and a bar button
    // still ends with that button's menu open.
    if (fullPage && fullPage->ClickCount() != 0) {
        fullPage->ResetClickCount();
        hideAll();
    }
    for (const sMenuBarEntry& entry : bar) {
        if (entry.button->ClickCount() == 0) continue;
        entry.button->ResetClickCount();
        hideAll();
        entry.menu->SetDefaultShown(true);
    }
    for (const sMenuBarEntry& entry : bar) {
        const bool anyShown = std::any_of(bar.begin(), bar.end(), [](const sMenuBarEntry& e) {
            return e.menu->GetDefaultShown();
        });
        // Hovering only switches between menus: with none shown it opens nothing. The shown test
        // is repeated for each entry because an earlier turn of the loop may have changed it.
        if (anyShown && entry.button->State() != 2 && !entry.menu->GetDefaultShown() &&
            entry.button->IsHovered()) {
            hideAll();
            entry.menu->SetDefaultShown(true);
        }
    }
}
