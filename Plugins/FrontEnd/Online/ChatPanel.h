#pragma once
// The chat area below the briefing's tabs and in the debriefing: the chat log, the line being
// typed (a click on it starts typing), and the radio channel button that sends finished lines
// to all players (its "off" look) or to the own side only; the Tab key works it too.
#include <cstdint>

#include "Include/sRect.h"
#include "Plugins/FrontEnd/Kit/PushButton.h"
#include "Plugins/PaneKit/DataFile.h"

// The chat area and the radio button's look while it sends to the own side only.
inline constexpr sDataFile kChatPanelFile = {"", "TENChat.pcx", 436, 101};
// Where the briefing and the debriefing place it.
inline constexpr sRect kChatPanelPlace = {31, 336, kChatPanelFile.width, kChatPanelFile.height};
inline constexpr sDataFile kRadioSideFile = {"", "TENBriefRadioChannelOn.PCX", 48, 64};

class cChatPanel : public cPanel {
  public:
    static constexpr int32_t kEntryWidth = 318;

    ~cChatPanel() override;
    bool OnCreate() override;
    bool OnProcess() override;
    bool OnOverlay() override;

    cToggleButton* RadioButton() { return &mRadio; }
    cToggleButton* EntryButton() { return &mEntry; }
    cTextLabel* LogLabel() { return &mLogLabel; }
    cTextLabel* EntryLabel() { return &mEntryLabel; }
    int32_t CaretX() const { return mCaretX; }

  private:
    cToggleButton mRadio;
    cToggleButton mEntry;
    cTextLabel mLogLabel;
    cTextLabel mEntryLabel;
    int32_t mCaretX = 2;
    // Tab was down when the panel appeared and has not been let go since: it was pressed for
    // the page before (the end of a game is skipped with it), and its repeats work nothing here.
    bool mTabHeldOver = false;
    cSurface mCaret;  // loaded once a creation, drawn on every other half second while typing
};
