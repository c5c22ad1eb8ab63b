#pragma once
// Small helpers the online screens share: sentences of one template, labels placed and set up
// in one call, the plain buttons of the briefing's tabs, and the game types of the scenario
// being played.
#include <cstdint>
#include <functional>

#include "Include/sRect.h"
#include "Plugins/FrontEnd/Kit/PushButton.h"

class cTextModule;

inline constexpr int32_t kGameFreeForAll = 0;
inline constexpr int32_t kGameEngagement = 1;
inline constexpr int32_t kGameMission = 2;
// A selected name, light on the black bar that marks its row.
inline constexpr sColor kOnlineSelectedText = {255, 251, 242, 218};

// The sentence of `templateId` with the arguments `add` gives it; empty when the text module
// cannot make it.
cWideText Sentence(int32_t templateId, const std::function<void(cTextModule*, int32_t)>& add);
cWideText NumberText(int32_t templateId, int32_t value);

struct sLabelLook {
    int32_t fontId;
    int32_t hAlign, vAlign;
    sColor colour;
    int32_t top, bottom, left, right;
};

// Places the label in the panel, gives it the look and adds it; false when it was not added.
bool AddLabel(cPanel* panel, cTextLabel* label, const sRect& place, const sLabelLook& look);
// A plain button placed, in state 1, added as a sub-panel.
bool AddPlainButton(cPanel* panel, cPushButton* button, const sRect& place);
// The exit button of the briefing and the debriefing, labelled with text 601.
bool AddExitButton(cPanel* page, cClickButton* exit);
// The three state images of a button from the front end's folder.
void LoadButtonImages(cPushButton* button, const char* on, const char* off, const char* disabled);

// Whether the scenario of the game lists the game type (`has`); false when the scenario is not
// in the catalogue.
bool ScenarioGameType(int32_t type, bool* has);
bool ScenarioHasGameType(int32_t type);  // false also without the scenario
// The title of a screen by the scenario's game types, asked free for all, mission, engagement.
const char* TitleByGameType(const char* freeForAll, const char* mission, const char* engagement,
                            const char* other);
// An 8-bit text as shown text.
cWideText AsciiText(const char* text);
// The front end's text drawing of a line or a box, when the front end is there.
void DrawScreenText(bool box, int32_t fontId, int32_t hAlign, int32_t vAlign, const cWideText& text,
                    const sRect& place, const sColor& colour);
// Seconds left on a network alarm of the running game; -1 without one (an alarm left from an
// earlier game is none) or without the services.
int32_t AlarmSecondsLeft(int32_t alarm);
// The blink of a countdown: red on odd seconds from 10 down, else the colour given.
sColor CountdownColour(int32_t seconds, const sColor& normal);
