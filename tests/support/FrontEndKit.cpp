/*
 * Backs front-end tests with in-memory answers: fixed texts served by id, key and mouse state held
 * in plain fields, and records of drawn text. The helpers change that state and run a frame's
 * passes in order, so a test presses, runs a frame and then reads the records. The fixture
 * installs its host before the test body and tears managers down before that host dies.
 */
#include "tests/support/FrontEndKit.h"

#include <algorithm>

#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/FrontEnd.h"
#include "Plugins/FrontEnd/Kit/InputRegion.h"
#include "Plugins/FrontEnd/Kit/Panel.h"
#include "Plugins/FrontEnd/Kit/WideText.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/ModuleValues.h"

bool cFixedPhrases::Begin(int32_t templateId, int32_t* handle) {
    if (!texts.count(templateId)) return false;
    *handle = mNextHandle++;
    mSentences[*handle] = templateId;
    return true;
}

// The length counts the closing zero, so "OK" gives 3, the count Copy needs for the whole text.
bool cFixedPhrases::GetTemplateText(int32_t handle, int32_t* length) {
    const auto found = mSentences.find(handle);
    if (found == mSentences.end()) return false;
    *length = int32_t(texts[found->second].size()) + 1;
    return true;
}

bool cFixedPhrases::Copy(int32_t handle, int32_t count, char16_t* buffer) {
    const auto found = mSentences.find(handle);
    if (found == mSentences.end() || count < 1) return false;
    const std::u16string& text = texts[found->second];
    // One unit is kept for the closing zero: "CANCEL" with count 4 copies "CAN" and ends it at
    // buffer[3].
    const size_t n = std::min(text.size(), size_t(count - 1));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    // A handle serves one successful Copy; after it, GetTemplateText and Copy return false for
    // that handle.
    mSentences.erase(found);
    return true;
}

bool cFixedPhrases::LoadText(int32_t textId, std::u16string* text) {
    const auto found = texts.find(textId);
    *text = found == texts.end() ? u"" : found->second;
    return found != texts.end();
}

cFrontEndHost::cFrontEndHost(int32_t screenW, int32_t screenH) : cPaneHost(screenW, screenH) {
    phrases.texts = {{3, u"OK"}, {4, u"CANCEL"}, {5, u"User Interface Error"}, {20, u"\n"}};
    // The default images every surface starts from.
    AddImage("black.pcx", SolidImage(640, 480, 0xFF000000u));
    AddImage("transparent.tga", SolidImage(640, 480, 0u));
}

int32_t cFrontEndHost::QueryInterface(const GUID& id, void** out) {
    if (!answersSimHost) {
        if (out) *out = nullptr;
        return 0;
    }
    return cPaneHost::QueryInterface(id, out);
}

bool cFrontEndHost::SetCursorVisible(bool on) {
    cursorVisible = on;
    return true;
}

void cFrontEndHost::DrawText(const char* text, int32_t x, int32_t y, sColour colour) {
    drawTexts.push_back({text ? text : "", x, y, colour});
}

int32_t cFrontEndHost::GetTypedChar() {
    if (typed.empty()) return -1;
    const int32_t c = typed.front();
    typed.pop_front();
    return c;
}

void PressKey(cFrontEnd* frontEnd, cFrontEndHost* host, int32_t code) {
    // Down before the code is offered, so a handler that polls IsKeyDown during HandleInput finds
    // it held, unless text entry is on.
    host->keysDown.insert(code);
    frontEnd->HandleInput(code);
}

void ReleaseKey(cFrontEndHost* host, int32_t code) {
    host->keysDown.erase(code);
}

void MoveMouse(cFrontEndHost* host, int32_t x, int32_t y) {
    host->mouseX = int16_t(x);
    host->mouseY = int16_t(y);
}

void RunFrame(cFrontEnd* frontEnd) {
    frontEnd->Update();
    frontEnd->Draw();
}

void RunPanelFrame(cPanel* root) {
    root->Update();
    root->InputPass();
    root->ProcessPass();
    root->Paint();
    root->OverlayPass();
    // Cleared after the passes, so this frame's events stay readable through OverlayPass and don't
    // carry into the next.
    if (cInputRegistry* registry = cInputRegistry::Instance()) registry->ClearEvents();
}

void MakeAircraftChoiceManagers() {
    cOccupantCatalog::CreateInstance();
    cScenarioCatalog::CreateInstance();
    cPlayerCraft::CreateInstance();
    cRoster::CreateInstance();
    cModeFlags::CreateInstance();
}

void DestroyAircraftChoiceManagers() {
    // Reverse order of MakeAircraftChoiceManagers, then the two managers that MakeKitManagers
    // makes.
    cModeFlags::DestroyInstance();
    cRoster::DestroyInstance();
    cPlayerCraft::DestroyInstance();
    cScenarioCatalog::DestroyInstance();
    cOccupantCatalog::DestroyInstance();
    cTextModule::DestroyInstance();
    cInputRegistry::DestroyInstance();
}

std::string NarrowText(const cWideText& text) {
    std::string narrow;
    // The cast keeps the low 8 bits: U+0141 would come out as 'A' (0x41), so wider characters can
    // match a literal by accident.
    for (int32_t i = 0; i < text.GetLength(); ++i) narrow.push_back(char(text.GetChar(i)));
    return narrow;
}

FrontEndTest::FrontEndTest() {
    clock_set_manual_ms(1000);
    SetHost(&mHost);
    SetPluginDir(mTemp.Path().c_str());
}

FrontEndTest::~FrontEndTest() {
    // mHost and mTemp are members, destroyed after this body, so the managers still have a live
    // host while they go.
    cFontManager::DestroyInstance();
    cTextModule::DestroyInstance();
    cInputRegistry::DestroyInstance();
    cFrontEndServices::DestroyInstance();
    ReleaseModuleGlobals();
    clock_use_real();
}

void FrontEndTest::MakeKitManagers() {
    cInputRegistry::CreateInstance();
    cTextModule::CreateInstance();
}
