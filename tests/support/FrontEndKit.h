#pragma once
// The front end's test kit: a host whose screen and surfaces live in memory (PaneKit's test
// host) with key states, a cursor, text entry, a sentence builder of fixed texts, and records
// of what the front end asked of it; plus input helpers that press and release keys and mouse
// buttons the way the host offers them (one code a frame, states polled) and a fixture that
// makes the front end's module values and managers and gives them back.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "tests/Plugins/PaneKit/PaneHost.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

class cFrontEnd;
class cPanel;
class cWideText;

// Texts by id, as the string table gives them; sentences are their templates unchanged.
class cFixedPhrases : public cFakeSentenceBuilder {
  public:
    std::map<int32_t, std::u16string> texts;

    bool Begin(int32_t templateId, int32_t* handle) override;
    bool GetTemplateText(int32_t handle, int32_t* length) override;
    bool Compose(int32_t handle, int32_t* length) override {
        return GetTemplateText(handle, length);
    }
    bool Copy(int32_t handle, int32_t count, char16_t* buffer) override;
    bool LoadText(int32_t textId, std::u16string* text) override;

  private:
    std::map<int32_t, int32_t> mSentences;  // handle -> text id
    int32_t mNextHandle = 1;
};

struct sDrawTextCall {
    std::string text;
    int32_t x, y;
    sColour colour;
};

class cFrontEndHost : public cPaneHost {
  public:
    explicit cFrontEndHost(int32_t screenW = 640, int32_t screenH = 480);

    std::set<int32_t> keysDown;
    std::deque<int32_t> typed;
    bool textEntry = false;
    cFixedPhrases phrases;
    bool withPhrases = true;
    cISentenceBuilder* phraseOverride = nullptr;  // answered in place of `phrases` when set
    cINetworker* networker = nullptr;
    cIGame* game = nullptr;
    cIPluginLoader* loader = nullptr;
    std::vector<sDrawTextCall> drawTexts;
    std::vector<std::pair<int32_t, int32_t>> quitMessages;
    std::vector<int32_t> quitRequests;
    std::vector<std::string> calls;  // the sound, font and flip-mode calls, by name
    bool answersSimHost = true;
    int32_t loadingPolls = 0;          // IsLoading answers true this many times
    std::vector<std::string> folders;  // every folder name opened

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool IsKeyDown(int32_t code) override { return !textEntry && keysDown.count(code) > 0; }
    bool SetCursorVisible(bool on) override;
    void DrawText(const char* text, int32_t x, int32_t y, sColour colour) override;
    void QuitWithMessage(int32_t title, int32_t body) override {
        quitMessages.emplace_back(title, body);
    }
    void RequestQuit(int32_t value) override { quitRequests.push_back(value); }
    cISentenceBuilder* GetPhraseBook() override {
        if (!withPhrases) return nullptr;
        return phraseOverride ? phraseOverride : &phrases;
    }
    cINetworker* GetNetworker() override { return networker; }
    cIGame* GetGame() override { return game; }
    cIPluginLoader* GetPluginLoader() override { return loader; }
    void SetTextEntry(bool on) override { textEntry = on; }
    bool GetTextEntry() override { return textEntry; }
    int32_t GetTypedChar() override;
    void ClearTypedChars(int32_t) override { typed.clear(); }
    void SetAutoFlip(bool on) override { calls.push_back(on ? "SetAutoFlip 1" : "SetAutoFlip 0"); }
    int32_t StartSound() override {
        calls.push_back("StartSound");
        return 1;
    }
    bool IsLoading() override { return loadingPolls > 0 && loadingPolls-- > 0; }
    sFolder* OpenFolder(const char* name, sFolder* base, int32_t value) override {
        folders.push_back(name ? name : "(null)");
        return cPaneHost::OpenFolder(name, base, value);
    }
    tSoundHandle LoadSound(const char* name) override {
        calls.push_back(std::string("LoadSound ") + name);
        return 7;
    }
    tSoundInstance MakeSoundInstance(tSoundHandle sound, int32_t, int32_t, float, const sVector*,
                                     int32_t, int32_t loops) override {
        calls.push_back("MakeSoundInstance " + std::to_string(sound) + " " + std::to_string(loops));
        return 9;
    }
    void PlaySound(tSoundInstance instance) override {
        calls.push_back("PlaySound " + std::to_string(instance));
    }
    void KillSound(tSoundInstance instance) override {
        calls.push_back("KillSound " + std::to_string(instance));
    }
    void FreeSound(tSoundHandle sound) override {
        calls.push_back("FreeSound " + std::to_string(sound));
    }
    void ClearScreenBuffers(sColour) override { calls.push_back("ClearScreenBuffers"); }
    sFont* LoadFont(sFolder*, const char* name) override {
        calls.push_back(std::string("LoadFont ") + name);
        return nullptr;
    }
};

// Drives input the way the host does: a code offered after the front end's update, its state
// polled until it is released.
void PressKey(cFrontEnd* frontEnd, cFrontEndHost* host, int32_t code);
void ReleaseKey(cFrontEndHost* host, int32_t code);
void MoveMouse(cFrontEndHost* host, int32_t x, int32_t y);
// One frame of the front end: Update then Draw.
void RunFrame(cFrontEnd* frontEnd);
// One frame of a screen tree without the front end: its passes in the host's order, then the
// frame's input events cleared.
void RunPanelFrame(cPanel* root);
// The managers the aircraft choice needs beside the kit's: both catalogues (taking the host's
// records as they are now), the player craft, the roster and the mode flags; and all of them
// with the kit's managers given back.
void MakeAircraftChoiceManagers();
void DestroyAircraftChoiceManagers();
// A shown text as 8-bit characters, to compare with a literal.
std::string NarrowText(const cWideText& text);

// Every front-end test: the memory host published as the module's host, the test's folder as
// the plug-in folder, the clock held by the test; the managers the test makes are destroyed.
class FrontEndTest : public ::testing::Test {
  protected:
    FrontEndTest();
    ~FrontEndTest() override;
    void MakeKitManagers();  // the input registry and the text module

    cTempDir mTemp;
    cFrontEndHost mHost;
};
