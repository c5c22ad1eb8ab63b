#pragma once
// The application object as far as the engine needs one today: it registers the engine hooks,
// keeps the host's command-line words and answers every other hook with "carry on". The
// plug-in host takes its place later.
#include "SimHost/CommandWords.h"

class cApplication {
public:
    int OnCommandOption(const char* text) { return mWords.OnCommandOption(text); }
    int OnCommandWord(const char* word) { return mWords.OnCommandWord(word); }
    int OnEngineSetup() { return 1; }
    int OnGraphicsStart() { return 1; }
    void OnExit() {}
    void OnIdle() {}
    void AppFrame() {}

    const cCommandWords& Words() const { return mWords; }

private:
    cCommandWords mWords;
};

// Fills the engine hooks and makes the one application object. 1.
int application_register();
cApplication* application();   // null before registration and after the exit hook
