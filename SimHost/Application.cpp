// Registration of the application with the engine: the hooks forward to the one object.
#include "SimHost/Application.h"

#include <new>

#include "Include/InterfaceIds.h"
#include "Source/engine.h"

namespace {

// Owned here: made by application_register() and deleted by exit_hook(). The hooks that use it
// test it first, as the engine may hold them while it is null.
cApplication* the_application = nullptr;

int option_hook(const char* text) {
    return the_application ? the_application->OnCommandOption(text) : 0;
}
int word_hook(const char* word) { return the_application ? the_application->OnCommandWord(word) : 0; }
int after_setup_hook() { return the_application ? the_application->OnEngineSetup() : 0; }
int after_graphics_hook() { return the_application ? the_application->OnGraphicsStart() : 0; }
void idle_hook() {
    if (the_application) the_application->OnIdle();
}
void frame_hook() {
    if (the_application) the_application->AppFrame();
}
// OnExit() runs while the object is still whole. Clearing the pointer afterwards makes a second
// call harmless and lets the other hooks fall back to 0 or to doing nothing.
void exit_hook() {
    if (!the_application) return;
    the_application->OnExit();
    delete the_application;
    the_application = nullptr;
}
void before_exit_hook() {}
void before_graphics_hook(sDisplay_mode*) {}

}  // namespace

int application_register() {
    app_hooks.title = "Vantorel";
    app_hooks.option_hook = option_hook;
    app_hooks.word_hook = word_hook;
    app_hooks.after_setup_hook = after_setup_hook;
    app_hooks.after_graphics_hook = after_graphics_hook;
    app_hooks.idle_hook = idle_hook;
    app_hooks.frame_hook = frame_hook;
    app_hooks.before_exit_hook = before_exit_hook;
    app_hooks.before_graphics_hook = before_graphics_hook;
    app_hooks.exit_hook = exit_hook;
    app_hooks.application_guid = &IID_SimApp;
    app_hooks.no_startup_bitmap = 1;
    app_hooks.no_default_paint = 1;
    // Registering again fills the hooks anew but keeps the existing object, and with it the
    // command-line words already collected. If the allocation fails the pointer stays null, which
    // the hooks allow for.
    if (!the_application) the_application = new (std::nothrow) cApplication;
    return 1;
}

cApplication* application() { return the_application; }
