#pragma once
// The pages the main menu's options list opens: the keys of a flight (CONTROLS), the screen's size
// and full screen for the next start (GRAPHICS), the sound's and the music's volume (SOUND), and
// the joystick found with the keyboard rudder's switch (AIRCRAFT CONTROLS). One page class, its
// kind written by the controller before it opens; plain texts and captioned buttons on the black
// of the covering front end. Every change is written to the player's settings file at once and
// takes effect where it can at once (the music, the keyboard rudder), else at the next start.
// BACK, or Escape, returns to the main menu.
#include <memory>
#include <string>
#include <vector>

#include "Include/PlayerSettings.h"
#include "Plugins/FrontEnd/Kit/PushButton.h"
#include "Plugins/FrontEnd/Kit/TextLabel.h"

enum eOptionsPage : int32_t {
    kOptionsControls = 0,
    kOptionsGraphics = 1,
    kOptionsSound = 2,
    kOptionsAircraftControls = 3,
};
// The options list's keys, by page.
inline constexpr const char* kOptionsEntryKeys[] = {"CONTROLS", "GRAPHICS", "SOUND",
                                                    "AIRCRAFT CONTROLS"};
inline constexpr int32_t kOptionsTitleTexts[] = {380, 381, 382, 383};

// Where the page puts its buttons: the settings' rows from the top, each with its buttons at the
// right; BACK at the foot.
inline constexpr int32_t kOptionsRowTop = 90, kOptionsRowStep = 40, kOptionsRowH = 26;
inline constexpr int32_t kOptionsChangeX = 440, kOptionsMinusX = 440, kOptionsPlusX = 500;
inline constexpr int32_t kOptionsButtonW = 52;
inline constexpr int32_t kOptionsBackX = 36, kOptionsBackY = 428, kOptionsBackW = 153,
                         kOptionsBackH = 31;

class cSoloOptionsPage : public cPanel {
  public:
    ~cSoloOptionsPage() override;
    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

    int32_t mKind = kOptionsControls;  // written by the controller before the page opens
    bool mBackChosen = false;          // read and cleared by the controller

    // What the page shows and changes, for tests.
    const sPlayerSettings& Values() const { return mValues; }
    std::vector<std::u16string> Lines() const;  // every text shown: lines, then the rows
    // A settings row's first button (CHANGE or "-") or second ("+"); null when there is none.
    cClickButton* RowButton(int32_t row, int32_t which);
    cClickButton* BackButton() { return mBack.get(); }

  private:
    struct sRow {
        std::unique_ptr<cTextLabel> label;
        std::unique_ptr<cClickButton> first;   // CHANGE, or "-"
        std::unique_ptr<cClickButton> second;  // "+", or none
    };
    bool AddLine(int32_t x, int32_t y, int32_t w, int32_t h, int32_t font, const std::string& text);
    bool AddRow(int32_t index, bool twoButtons);
    void ShowValues();
    std::string RowText(int32_t index) const;
    void Change(int32_t index, int32_t step);
    void Apply();
    void DeleteChildren();

    sPlayerSettings mValues;
    std::vector<std::unique_ptr<cTextLabel>> mLines;
    std::vector<sRow> mRows;
    std::unique_ptr<cClickButton> mBack;
};

// The first joystick the joystick layer finds, in the words of the aircraft controls page; empty
// when there is none.
std::string FoundJoystickText();
