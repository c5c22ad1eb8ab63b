/*
 * Stands in for the game around the online screens, so that their texts and clicks can be checked:
 * phrases turn numbers, ranks and ids into readable marks, and the constructor hands them to the
 * host before it creates the singletons. Tests then edit the scenario's record and the players'
 * records through the helpers, and the destructor takes the screens down before those singletons.
 */
#include "tests/Plugins/FrontEnd/OnlineFixture.h"

#include <cstring>

#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Model/MedalTable.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "tests/support/FrontEndKit.h"

namespace {

std::u16string Digits(const std::string& prefix, int32_t value) {
    std::u16string text;
    for (char c : prefix + std::to_string(value)) text.push_back(char16_t(c));
    return text;
}

}  // namespace

bool cOnlinePhrases::AddInt(int32_t handle, int32_t value) {
    return AddWideString(handle, Digits("", value));
}

bool cOnlinePhrases::AddTableText7(int32_t handle, int32_t rank) {
    return AddWideString(handle, Digits("R", rank));
}

bool cOnlinePhrases::AddPlayerText9(int32_t handle, int32_t playerId) {
    return AddWideString(handle, Digits("Title P", playerId));
}

bool cOnlinePhrases::AddTypeDescription(int32_t handle, const std::string&, const std::string&,
                                        bool allied, bool axis) {
    return AddWideString(handle, std::u16string(allied ? u"A" : u"") + (axis ? u"X" : u""));
}

std::string Narrow(const cWideText& text) {
    return NarrowText(text);
}

OnlineTest::OnlineTest() {
    mOnlinePhrases.texts = mPhrases.texts;
    // These come after the copy from mPhrases, which would otherwise replace them; a text of "%0"
    // shows its first argument alone, with no words around it.
    for (int32_t id : {3102, 3103, 3104}) mOnlinePhrases.texts[id] = u"%0";
    mOnlinePhrases.texts[3230] = u"%0: %1";
    mOnlinePhrases.texts[20] = u"|";
    mOnlinePhrases.texts[601] = u"EXIT";
    mHost.phraseOverride = &mOnlinePhrases;
    cFrontEndServices::CreateInstance();
    cPlayerCraft::CreateInstance();
    cMedalTable::CreateInstance();
    SetPlayer(1, 0, 0, 0);
}

OnlineTest::~OnlineTest() {
    // Screens go first, while the services they may use still exist; Clear makes the root let go
    // of them before mScreens deletes the objects, and the singletons then go in reverse order of
    // creation.
    mRoot.Destroy();
    mRoot.Clear();
    mScreens.clear();
    cMedalTable::DestroyInstance();
    cPlayerCraft::DestroyInstance();
    cFrontEndServices::DestroyInstance();
}

void OnlineTest::SetGameTypes(const std::vector<std::string>& types) {
    mMapRecord->typeCount = int32_t(types.size());
    for (size_t i = 0; i < types.size(); ++i) std::strcpy(mMapRecord->types[i], types[i].c_str());
    // Selecting again after the edit has the catalogue work from the new types.
    cScenarioCatalog::Instance()->SelectScenario(true, mMapRecord->mapName);
}

sMachine& OnlineTest::AddPlayer(uint32_t id, const char* name, int32_t side, int32_t slot) {
    sMachine& machine = Join(id, name);
    SetPlayer(id, side, slot, 0);
    return machine;
}

void OnlineTest::SetPilotState(uint32_t id, int32_t state) {
    EditPlayer(id, [state](sPilotRecord& record) { record.pilotState = uint32_t(state); });
}

void OnlineTest::SetStat(uint32_t id, int32_t table, int32_t index, int32_t value) {
    EditPlayer(id, [=](sPilotRecord& record) { record.stats[table][index] = value; });
}

void OnlineTest::ClickWidget(const cWidget* widget) {
    Click(widget->ScreenX() + widget->W() / 2, widget->ScreenY() + widget->H() / 2);
}
