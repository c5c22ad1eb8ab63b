/*
 * Shared helpers for the online pages: they fill text templates, place labels and buttons with a
 * common look, find out which game types the current scenario supports, and provide the time and
 * colour of the countdown. Singletons are fetched anew in each call, and a missing one yields an
 * empty text, false or -1, so pages can be built without them. The game type queries all rest on
 * CurrentScenarioIndex, which tries the catalogue's selection before the game options.
 */
#include "Plugins/FrontEnd/Online/OnlineKit.h"

#include <string>

#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/FrontEnd.h"
#include "Plugins/FrontEnd/Model/OptionsStore.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"

namespace {

constexpr int32_t kBlinkFrom = 10;
constexpr int32_t kExitText = 601;
constexpr sColor kBlinkColour = kOpaqueRed;

// The scenario of the game: the one selected for it, else the one the game options name.
bool CurrentScenarioIndex(int32_t* index) {
    // The index is meaningful only when this returns true. A selection that is not found is no
    // failure; it just leads on to the options' map name.
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    if (!catalog) return false;
    std::string name;
    catalog->GetSelection(nullptr, &name, nullptr);
    bool found = false;
    catalog->FindByName(name, &found, index);
    if (found) return true;
    cGameOptionsStore* options = cGameOptionsStore::Instance();
    if (!options || !options->GetMapName(&name)) return false;
    catalog->FindByName(name, &found, index);
    return found;
}

}  // namespace

cWideText Sentence(int32_t templateId, const std::function<void(cTextModule*, int32_t)>& add) {
    cWideText text;
    cTextModule* module = cTextModule::Instance();
    int32_t handle = 0;
    // The callback runs right here, between begin and end, and the handle is meant only for that
    // span. If the sentence cannot begin, the callback is skipped and the text stays empty.
    if (module && module->BeginSentence(templateId, &handle)) {
        add(module, handle);
        module->EndSentence(handle, &text);
    }
    return text;
}

cWideText NumberText(int32_t templateId, int32_t value) {
    return Sentence(templateId,
                    [value](cTextModule* m, int32_t h) { m->AddSentenceInt(h, value); });
}

bool AddLabel(cPanel* panel, cTextLabel* label, const sRect& place, const sLabelLook& look) {
    // The caller keeps ownership: the panel gets a plain pointer, so the label must outlive its
    // place in the panel.
    panel->PlaceChild(label, place.x, place.y, place.w, place.h);
    label->Setup(look.fontId, look.hAlign, look.vAlign, 0, look.colour, look.top, look.bottom,
                 look.left, look.right);
    return panel->AddChild(label);
}

bool AddPlainButton(cPanel* panel, cPushButton* button, const sRect& place) {
    panel->PlaceChild(button, place.x, place.y, place.w, place.h);
    // State 1 is the one LoadButtonImages gives the "off" picture, so the button starts out not
    // pressed in.
    button->SetState(1);
    return panel->AddSubPanel(button);
}

bool AddExitButton(cPanel* page, cClickButton* exit) {
    page->PlaceChild(exit, 563, 447, 43, 24);
    exit->SetupLabels(1116, 1, 1, 0, kOpaqueWhite, 3, 0, 6, 5);
    exit->SetState(1);
    exit->SetHover(1, 0, false);
    cWideText label;
    // Without the text module the label stays empty, but the button is still added and the page
    // keeps its exit.
    if (cTextModule* module = cTextModule::Instance()) module->LoadText(kExitText, &label);
    exit->SetText(label);
    exit->ShowLabels(true);
    return page->AddSubPanel(exit);
}

void LoadButtonImages(cPushButton* button, const char* on, const char* off, const char* disabled) {
    // Looks only: a missing image leaves that state without a picture.
    button->LoadStateImage(0, "", on);
    button->LoadStateImage(1, "", off);
    button->LoadStateImage(2, "", disabled);
}

bool ScenarioGameType(int32_t type, bool* has) {
    *has = false;
    // The return value tells whether the question could be answered, and *has holds the answer; it
    // was set to false first so that an early way out leaves it defined.
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    int32_t index = -1;
    return catalog && CurrentScenarioIndex(&index) && catalog->SupportsGameType(index, type, has);
}

bool ScenarioHasGameType(int32_t type) {
    bool has = false;
    // Folds "unknown" into "no" for callers that need only one answer.
    return ScenarioGameType(type, &has) && has;
}

const char* TitleByGameType(const char* freeForAll, const char* mission, const char* engagement,
                            const char* other) {
    // The first match wins: a scenario listing both free for all and mission gets the free for all
    // title. The pointer returned is one of the arguments, not a copy.
    if (ScenarioHasGameType(kGameFreeForAll)) return freeForAll;
    if (ScenarioHasGameType(kGameMission)) return mission;
    if (ScenarioHasGameType(kGameEngagement)) return engagement;
    return other;
}

cWideText AsciiText(const char* text) {
    cWideText out;
    cTextModule::SetAsciiText(text, &out);
    return out;
}

void DrawScreenText(bool box, int32_t fontId, int32_t hAlign, int32_t vAlign, const cWideText& text,
                    const sRect& place, const sColor& colour) {
    // Not through the host's front end hook: the host may never fetch it, and the screen's own
    // texts must show all the same.
    cFrontEnd::DrawText(box, fontId, hAlign, vAlign, text.Text(), place.x, place.y, place.w,
                        place.h, colour.Value());
}

int32_t AlarmSecondsLeft(int32_t alarm) {
    // Stays -1 when there are no services; the flight page then draws no countdown.
    int32_t seconds = -1;
    if (cFrontEndServices* services = cFrontEndServices::Instance())
        services->GetGameAlarmSecondsLeft(alarm, &seconds);
    return seconds;
}

sColor CountdownColour(int32_t seconds, const sColor& normal) {
    // Only odd seconds up to the limit blink: 11 and 10 are normal, 9 is red, 8 normal, and so on
    // to 1 red and 0 normal. A value of -1 is normal too, since -1 % 2 is -1.
    return seconds <= kBlinkFrom && seconds % 2 == 1 ? kBlinkColour : normal;
}
