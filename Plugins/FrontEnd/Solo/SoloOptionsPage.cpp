/*
 * Shows one kind of options page, chosen by mKind, and edits the player's settings on it. OnCreate
 * loads the settings into mValues, builds the text lines and button rows of that kind and fills
 * the rows through ShowValues. OnProcess turns a click into Change, which edits mValues, has Apply
 * save them and rewrites the row texts. The rows built in OnCreate and the cases in RowText and
 * Change must be kept in step, since only the row index connects them. The owner sets mKind before
 * opening the page and reads mBackChosen to close it.
 */
#include "Plugins/FrontEnd/Solo/SoloOptionsPage.h"

#include <algorithm>
#include <iterator>

#include "Platform/Joystick.h"
#include "Platform/VirtualKeys.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Model/PlayerSettingsFile.h"
#include "Plugins/FrontEnd/Solo/KeyTable.h"
#include "Plugins/FrontEnd/Solo/SoloKit.h"

namespace {

constexpr int32_t kTitleFont = 2012;
constexpr int32_t kLineFont = 1112;
constexpr int32_t kButtonFont = 1116;
constexpr int32_t kLineH = 16;
constexpr int32_t kVolumeStep = 10;
// Upper limit on the devices FoundJoystickText asks, however many the driver claims to support.
constexpr uint32_t kMaxJoysticks = 16;

cWideText Wide(const std::string& text) {
    std::u16string wide;
    cTextModule::WidenAscii(text.c_str(), &wide);
    return cWideText(wide);
}

// The README writes a punctuation key between backquotes; the page shows the key alone.
std::string PlainKeys(const char* keys) {
    std::string plain;
    for (const char* c = keys; *c; ++c)
        if (*c != '`') plain += *c;
    return plain;
}

void CaptionText(cClickButton* button, const char* text) {
    button->ShowLabels(true);
    // Text id 0 is passed because these captions are literals, not text-table entries; SetText
    // supplies the caption afterwards.
    button->SetupLabels(kButtonFont, 1, 1, 0, kOpaqueWhite, 0, 0, 0, 0);
    button->SetText(Wide(text));
}

std::string OnOff(bool on) {
    return on ? "ON" : "OFF";
}

}  // namespace

// Describes the first device that answers and skips those that return an error; the result is
// empty when none answers. Device 1 with 4 usable axes, 12 buttons and a hat reads "JOYSTICK 2: 4
// AXES, 12 BUTTONS, A HAT", as the shown number counts from 1.
std::string FoundJoystickText() {
    const uint32_t count = std::min(joy_get_num_devs(), kMaxJoysticks);
    for (uint32_t device = 0; device < count; ++device) {
        sJoy_caps caps = {};
        if (joy_get_dev_caps(device, &caps) != JOY_OK) continue;
        int32_t axes = 0;
        // An axis counts only if its range is not empty: 0 to 65535 adds one, while an axis left
        // at the zeroed 0 to 0 adds none.
        for (int axis = 0; axis < kJoyAxes; ++axis)
            axes += caps.axis_max[axis] > caps.axis_min[axis];
        return "JOYSTICK " + std::to_string(device + 1) + ": " + std::to_string(axes) + " AXES, " +
               std::to_string(caps.buttons) + " BUTTONS" +
               ((caps.flags & JOY_CAPS_HAS_POV) ? ", A HAT" : "");
    }
    return {};
}

cSoloOptionsPage::~cSoloOptionsPage() {
    Clear();
    DeleteChildren();
}

void cSoloOptionsPage::DeleteChildren() {
    mLines.clear();
    mRows.clear();
    mBack.reset();
}

bool cSoloOptionsPage::AddLine(int32_t x, int32_t y, int32_t w, int32_t h, int32_t font,
                               const std::string& text) {
    auto label = std::make_unique<cTextLabel>();
    PlaceChild(label.get(), x, y, w, h);
    label->Setup(font, 0, 1, 0, kOpaqueWhite, 0, 0, 0, 0);
    label->SetSingleLine(true);
    label->SetText(Wide(text));
    const bool added = AddChild(label.get());
    // Moving the unique_ptr does not move the label, so the pointer given to AddChild stays valid
    // until mLines is cleared. The label is kept even when adding it failed, and the caller learns
    // of that from the result.
    mLines.push_back(std::move(label));
    return added;
}

// Builds one settings row at the height given by its index: a label, then either a minus and a
// plus button or a single CHANGE button as wide as two of them plus 8 pixels. The label stays
// empty until ShowValues runs. A null second button is what later tells OnProcess that the row has
// one button.
bool cSoloOptionsPage::AddRow(int32_t index, bool twoButtons) {
    sRow row;
    const int32_t y = kOptionsRowTop + kOptionsRowStep * index;
    row.label = std::make_unique<cTextLabel>();
    PlaceChild(row.label.get(), 60, y, 370, kOptionsRowH);
    row.label->Setup(kLineFont, 0, 1, 0, kOpaqueWhite, 0, 0, 0, 0);
    row.label->SetSingleLine(true);
    bool result = AddChild(row.label.get());
    row.first = std::make_unique<cClickButton>();
    CaptionText(row.first.get(), twoButtons ? "-" : "CHANGE");
    result =
        PlaceClickButton(this, row.first.get(), twoButtons ? kOptionsMinusX : kOptionsChangeX, y,
                         twoButtons ? kOptionsButtonW : 2 * kOptionsButtonW + 8, kOptionsRowH, 1) &&
        result;
    if (twoButtons) {
        row.second = std::make_unique<cClickButton>();
        CaptionText(row.second.get(), "+");
        result = PlaceClickButton(this, row.second.get(), kOptionsPlusX, y, kOptionsButtonW,
                                  kOptionsRowH, 1) &&
                 result;
    }
    mRows.push_back(std::move(row));
    return result;
}

bool cSoloOptionsPage::OnCreate() {
    Clear();
    DeleteChildren();
    if (!cPanel::OnCreate()) return false;
    // Read again on each opening, so the page starts from the saved settings and not from values
    // left by an earlier opening.
    mValues = LoadPlayerSettings();
    // The kind indexes the title and key arrays, so it is forced into their range: -1 becomes 0
    // and a too large value becomes the last page. It is written back because RowText and Change
    // switch on mKind.
    const int32_t kind = std::clamp(mKind, 0, int32_t(std::size(kOptionsEntryKeys)) - 1);
    mKind = kind;
    bool result = true;
    auto title = std::make_unique<cTextLabel>();
    PlaceChild(title.get(), 40, 30, 560, 30);
    title->Setup(kTitleFont, 1, 1, kOptionsTitleTexts[kind], kOpaqueWhite, 0, 0, 0, 0);
    // Without the text table the page still says which it is.
    if (title->Text().GetLength() == 0) title->SetText(Wide(kOptionsEntryKeys[kind]));
    result = AddChild(title.get()) && result;
    mLines.push_back(std::move(title));

    switch (kind) {
        case kOptionsControls: {
            // Two columns: the keys end at x 200 (30 + 170) and their meaning starts at 205. Lines
            // are 16 pixels apart, so the third one is at y 102.
            int32_t y = 70;
            for (const sKeyRow& row : kFlightKeys) {
                result = AddLine(30, y, 170, kLineH, kLineFont, PlainKeys(row.keys)) && result;
                result = AddLine(205, y, 415, kLineH, kLineFont, row.what) && result;
                y += kLineH;
            }
            break;
        }
        case kOptionsGraphics:
            // Row 0 is the screen size and row 1 the full-screen switch; swapping them here would
            // not swap them in RowText and Change.
            result = AddRow(0, false) && AddRow(1, false) && result;
            result = AddLine(60, 180, 520, kLineH, kLineFont,
                             "The screen changes at the next start of the game.") &&
                     result;
            break;
        case kOptionsSound:
            // Volumes go both ways, so these rows get a minus and a plus button.
            result = AddRow(0, true) && AddRow(1, true) && result;
            result = AddLine(60, 180, 520, kLineH, kLineFont,
                             "The sound volume changes at the next start, the music at once.") &&
                     result;
            break;
        case kOptionsAircraftControls: {
            // Looked up once per opening; a joystick connected while the page is open shows up the
            // next time it is opened.
            const std::string joystick = FoundJoystickText();
            result = AddLine(60, 60, 520, kLineH, kLineFont,
                             joystick.empty() ? "NO JOYSTICK FOUND: THE KEYBOARD FLIES THE AIRCRAFT"
                                              : joystick + " FLIES THE AIRCRAFT") &&
                     result;
            result = AddRow(0, false) && result;
            result =
                AddLine(60, 140, 520, kLineH, kLineFont,
                        "With it on, ',' and '.' move the rudder; F11 switches it in flight.") &&
                result;
            break;
        }
        default:
            break;
    }
    mBack = std::make_unique<cClickButton>();
    CaptionButton(mBack.get(), kBackCaption);
    mBack->Region().keyCode = VK_ESCAPE;  // as Escape leaves the program's other pages
    result = PlaceClickButton(this, mBack.get(), kOptionsBackX, kOptionsBackY, kOptionsBackW,
                              kOptionsBackH, 1) &&
             result;
    // Must come after the rows are built, as it writes into the labels in mRows.
    ShowValues();
    ShowHostCursor(true);
    return result;
}

bool cSoloOptionsPage::OnDestroy() {
    cPanel::OnDestroy();
    DeleteChildren();
    return true;
}

std::string cSoloOptionsPage::RowText(int32_t index) const {
    const sPlayerSettings& v = mValues;
    // Each kind owns two case values, mKind * 2 and the one after it, so a kind can have at most
    // two rows. A third row of kind 1 would give 1 * 2 + 2 = 4, the value of kind 2's first row.
    switch (mKind * 2 + index) {
        case kOptionsGraphics * 2:
            return "SCREEN SIZE: " + std::to_string(v.screenWidth) + " x " +
                   std::to_string(v.screenHeight);
        case kOptionsGraphics * 2 + 1:
            return "FULL SCREEN: " + OnOff(v.fullScreen);
        case kOptionsSound * 2:
            return "SOUND VOLUME: " + std::to_string(v.soundVolume) + " %";
        case kOptionsSound * 2 + 1:
            return "MUSIC VOLUME: " + std::to_string(v.musicVolume) + " %";
        case kOptionsAircraftControls * 2:
            return "KEYBOARD RUDDER: " + OnOff(v.keyboardRudder);
        default:
            return {};
    }
}

void cSoloOptionsPage::ShowValues() {
    for (size_t i = 0; i < mRows.size(); ++i) mRows[i].label->SetText(Wide(RowText(int32_t(i))));
}

// Changes the setting behind one row, then saves and shows it. The step is -1 or 1 and matters
// only for the volumes; the screen size moves forward and the switches flip whatever the step.
void cSoloOptionsPage::Change(int32_t index, int32_t step) {
    sPlayerSettings& v = mValues;
    switch (mKind * 2 + index) {
        case kOptionsGraphics * 2: {
            // The next of the offered sizes; a size set by hand in the file goes to the first.
            size_t next = 0;
            // The remainder wraps the last size round to the first: with three sizes, index 2
            // leads to (2 + 1) % 3 = 0.
            for (size_t i = 0; i < std::size(kOfferedScreenSizes); ++i) {
                if (kOfferedScreenSizes[i].width == v.screenWidth &&
                    kOfferedScreenSizes[i].height == v.screenHeight)
                    next = (i + 1) % std::size(kOfferedScreenSizes);
            }
            v.screenWidth = kOfferedScreenSizes[next].width;
            v.screenHeight = kOfferedScreenSizes[next].height;
            break;
        }
        case kOptionsGraphics * 2 + 1:
            v.fullScreen = !v.fullScreen;
            break;
        case kOptionsSound * 2:
            // The clamp keeps the percentage within 0 to 100: 95 plus a step of 10 stops at 100,
            // and 5 minus 10 stops at 0.
            v.soundVolume = std::clamp(v.soundVolume + step * kVolumeStep, 0, 100);
            break;
        case kOptionsSound * 2 + 1:
            v.musicVolume = std::clamp(v.musicVolume + step * kVolumeStep, 0, 100);
            break;
        case kOptionsAircraftControls * 2:
            v.keyboardRudder = !v.keyboardRudder;
            break;
        default:
            // A row without a setting returns before Apply, so nothing is written to the file for
            // it.
            return;
    }
    Apply();
    ShowValues();
}

// Kept at once, so that a run ended at any moment keeps what was set; what can change while the
// program runs changes now.
void cSoloOptionsPage::Apply() {
    SavePlayerSettings(mValues);
    // Music volume and keyboard rudder are passed on after every change, whichever row was
    // clicked. Screen size, full screen and sound volume are only saved here, which is what the
    // notes on their pages tell the player. Without the services the settings are still saved.
    if (cFrontEndServices* services = cFrontEndServices::Instance()) {
        services->SetMusicPercent(mValues.musicVolume);
        services->SetKeyboardAxisOn(mValues.keyboardRudder);
    }
}

bool cSoloOptionsPage::OnProcess() {
    cPanel::OnProcess();
    for (size_t i = 0; i < mRows.size(); ++i) {
        // The button of a one-button row sends step 1; in a two-button row the first button is the
        // minus and sends -1.
        const bool twoButtons = mRows[i].second != nullptr;
        if (TakeClick(mRows[i].first.get())) Change(int32_t(i), twoButtons ? -1 : 1);
        if (twoButtons && TakeClick(mRows[i].second.get())) Change(int32_t(i), 1);
    }
    if (TakeClick(mBack.get())) mBackChosen = true;
    return true;
}

// Returns copies of the texts, first the title and the fixed lines in the order they were added,
// then the row labels; the order is not that of the screen, and button captions are left out.
std::vector<std::u16string> cSoloOptionsPage::Lines() const {
    std::vector<std::u16string> lines;
    for (const auto& line : mLines) lines.push_back(line->Text().Text());
    for (const sRow& row : mRows) lines.push_back(row.label->Text().Text());
    return lines;
}

// Null for a row out of range, and also for the second button of a one-button row. Any value of
// which other than 0 means the second button. The page keeps ownership, so the pointer is good
// only until the rows are cleared.
cClickButton* cSoloOptionsPage::RowButton(int32_t row, int32_t which) {
    if (row < 0 || row >= int32_t(mRows.size())) return nullptr;
    return which == 0 ? mRows[size_t(row)].first.get() : mRows[size_t(row)].second.get();
}
