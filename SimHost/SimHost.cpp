// The application object: registration with the engine, construction and shut-down order,
// service look-up, the engine hooks and the plug-ins' loading and unloading.
#include "SimHost/SimHost.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "Include/cICodedTextFile.h"
#include "Include/cIEffectsService.h"
#include "SimHost/BadData.h"
#include "SimHost/EffectsCanvas.h"
#include "SimHost/QuitSignals.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIGame.h"
#include "Include/cIGameModeFactory.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cIMapFactory.h"
#include "Include/cINetEventSink.h"
#include "Include/cINetPlayerRegistry.h"
#include "Include/cINetworker.h"
#include "Include/cINetworkerFactory.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cISentenceBuilder.h"
#include "Include/cISoundService.h"
#include "Include/cITextBank.h"
#include "Include/cIWindowManager.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Platform/Paths.h"
#include "Platform/Window.h"
#include "SimHost/CodedTextFile.h"
#include "SimHost/CrashLog.h"
#include "SimHost/NetEventSink.h"
#include "Include/PluginAnswer.h"
#include "SimHost/PluginLoader.h"
#include "SimHost/Profiler.h"
#include "Source/Graph/Drivers/screen.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"
#include "Source/Input/devinput.h"
#include "Source/Core/engine.h"
#include "Source/FileIO/fileio.h"

namespace {

// Set by simhost_register() and cleared by exit_hook(). It stays null when the allocation fails,
// so the hooks that go through it test it first and otherwise answer 0 or do nothing.
SimHost* the_host = nullptr;

// The options files a networker writes and the front end renames to ".BAK" when it reads them.
const char* const kOptionsFiles[][2] = {{"GAMEOPTS.NET", "GAMEOPTS.BAK"},
                                        {"PLAYEROPTS.NET", "PLAYEROPTS.BAK"}};

int option_hook(const char* text) {
    return the_host ? the_host->OnCommandOption(text) : 0;
}
int word_hook(const char* word) {
    return the_host ? the_host->OnCommandWord(word) : 0;
}
int value_due_hook() {
    return the_host && the_host->CommandValueDue() ? 1 : 0;
}
int after_setup_hook() {
    return the_host ? the_host->OnEngineSetup() : 0;
}
int after_graphics_hook() {
    return the_host ? the_host->OnGraphicsStart() : 0;
}
void idle_hook() {
    if (the_host) the_host->OnIdle();
}
void frame_hook() {
    if (the_host) the_host->AppFrame();
}
void key_hook(int code) {
    if (the_host) the_host->OnKeyDown(code);
}
void exit_hook() {
    if (!the_host) return;
    // The load thread may still be calling into the host: it ends before destruction begins.
    the_host->StopLoading();
    the_host->OnExit();
    // the_host stays set until the destructor returns, so simhost_application() still answers the
    // object while it takes itself apart.
    delete the_host;
    the_host = nullptr;
}
void before_exit_hook() {}
// The size the command line asked for, before the display's mode matching settles it.
int32_t asked_width = 0, asked_height = 0;
// Keeps the size for SayScreenSizeTaken() and RefuseSmallScreen(), which compare it with gfx_state
// later. Without a mode both values stay 0, which those two take as no size asked for.
void before_graphics_hook(sDisplay_mode* mode) {
    if (!mode) return;
    asked_width = mode->width;
    asked_height = mode->height;
}

// A size the display could not give: the game runs at the one it got, and the player learns
// which, once. A size it got that is larger than the desktop is shown shrunk (or its window
// does not fit): that is said once too, rather than a picture smaller than asked for in silence.
void SayScreenSizeTaken() {
    const int32_t width = gfx_state.width, height = gfx_state.height;
    if (asked_width > 0 && asked_height > 0 && (asked_width != width || asked_height != height))
        std::fprintf(stderr,
                     "The screen size %d x %d is not available here: the game runs at %d x %d.\n",
                     int(asked_width), int(asked_height), int(width), int(height));
    const sScreen_desktop* desktop = screen_desktop();
    // A desktop of unknown size says nothing. One side too large is enough: 1024 x 768 on a 1280 x
    // 720 desktop is reported, because 768 is more than 720.
    if (!desktop || desktop->width <= 0 || desktop->height <= 0 ||
        (width <= desktop->width && height <= desktop->height))
        return;
    std::fprintf(stderr, "The screen size %d x %d is larger than the desktop (%d x %d): %s.\n",
                 int(width), int(height), int(desktop->width), int(desktop->height),
                 (gfx_state.flags & kModeFullScreen) ? "the picture is shrunk to fit"
                                                     : "the window does not fit on it");
}

// When the options file is missing, its backup takes its place. A missing backup is no error.
void RestoreOptionsFile(const std::filesystem::path& base, const char* file, const char* backup) {
    // An options file that exists is left alone; the backup only fills a gap.
    if (!paths_resolve(file, base).empty()) return;
    std::filesystem::path from = paths_resolve(backup, base);
    std::filesystem::path to = paths_resolve_new(file, base);
    if (from.empty() || to.empty()) return;
    std::error_code ignored;
    // The backup is copied, not renamed, so it is still there for another start. A failed copy is
    // passed over and the host starts without the file.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                               ignored);
}

// Gives up the host's reference and nulls the pointer, so a repeated call releases nothing twice.
template <class tInterface>
void ReleaseAndForget(tInterface*& service) {
    if (service) service->Release();
    service = nullptr;
}

template <class tInterface>
void ReleaseAndForget(std::atomic<tInterface*>& service) {
    // The slot is emptied before Release() runs, so a thread that reads it from then on finds
    // null, and two callers cannot both release the same reference.
    if (tInterface* held = service.exchange(nullptr, std::memory_order_acq_rel)) held->Release();
}

// Null entries are skipped. The list ends empty, so a second unloading finds nothing to release.
template <class tInterface>
void ReleaseAll(std::vector<tInterface*>& services) {
    for (tInterface* service : services) {
        if (service) service->Release();
    }
    services.clear();
}

}  // namespace

int simhost_register() {
    app_hooks.title = "Vantorel";
    app_hooks.option_hook = option_hook;
    app_hooks.word_hook = word_hook;
    app_hooks.value_due_hook = value_due_hook;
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
    vbutton_set_key_hook(key_hook);
    // A second registration fills the hooks again but keeps the existing host. The hooks can be in
    // place before the object is, since they allow for a null host.
    if (!the_host) the_host = new (std::nothrow) SimHost;
    return 1;
}

SimHost* simhost_application() {
    return the_host;
}

// Members are built in the order the class declares them, not the order written here. mFlow and
// mLoadThread are declared after mServices, mFatal, mWords and mTokenTexts, so the addresses they
// receive belong to finished objects, and they are destroyed before those objects. Keep that order
// in the class.
SimHost::SimHost(const std::filesystem::path& workFolder)
    : mWorkFolder(workFolder),
      mFlow(simhost_flow_services(this, &mServices, &mFatal, workFolder)),
      mLoadThread(
          sLoadThreadServices{this, &mServices, &mFatal, &mWords, &mTokenTexts, workFolder}) {
    mVersion = 0.01f;
    bad_data_listen();
    // With GAMEOPTS.NET gone and GAMEOPTS.BAK present below the work folder, the backup is copied
    // to GAMEOPTS.NET.
    for (const auto& [file, backup] : kOptionsFiles) RestoreOptionsFile(mWorkFolder, file, backup);
    mProfiler = new cProfiler;
    // The entries are matched to the record's fields by position, so a new one must go in the same
    // place in both. Most capture this: the record must not be used after the host is gone.
    mWorldRoutines = sWorldRoutines{
        [this](int32_t x, int32_t z) { return TerrainHeightAt(x, z); },
        [this](int32_t size, int32_t distance, const char* name) {
            CreateSun(size, distance, name);
        },
        [this](bool unlit) { SetSunUnlit(unlit); },
        [this](sFolder* folder, const char* name, int32_t flags) {
            return LoadShapeFile(folder, name, flags);
        },
        [this](sFolder* folder, const char* name, sShape_def* shape) {
            return LoadAnimationFile(folder, name, shape);
        },
        [this](const char* name) { return OpenFolder(name, GetCurrentPath(0), 0); },
        [this](sFolder* folder) {
            SetShapeFolder(folder);
            SetShapeTextureFolder(folder);
        },
        [](sFolder* folder, const char* name) {
            fileio_report_bad_file(folder, name, "the shape file is missing; it is not drawn");
        },
    };
}

// Takes things down from the running game outwards: loading, game, session, user, networker,
// sound, profile, then the plug-ins and the folders. Calls into plug-in objects must come before
// UnloadPlugins(), while the code behind them is still loaded.
SimHost::~SimHost() {
    // exit_hook() has already done this; the call here covers a host destroyed in another way.
    // Stopping must therefore stand being repeated.
    StopLoading();
    bool done = false;
    mFlow.EndGame(&done);
    cINetworker* networker = mServices.networker.load();
    if (!mServices.solo.load() && networker && mServices.joined.load()) {
        mServices.joined = false;
        networker->SendReadyForPlayerData(false);
    }
    // The user is told and let go whatever the server flag: its module is unloaded below.
    if (cILocalUser* user = mServices.localUser.exchange(nullptr, std::memory_order_acq_rel)) {
        // The slot is already empty, so whoever reads it during Shutdown() finds no user.
        user->Shutdown();
        user->Release();
    }
    if (networker) {
        // Unlike the user, the networker stays in its slot until it is released, so
        // QueryInterface() still answers it during Shutdown().
        networker->Shutdown();
        networker->Release();
        mServices.networker = nullptr;
    }
    mTokenTexts.clear();
    // The listener goes back while the service is still reachable. The host calls no Release() on
    // the service itself, neither here nor in UnloadPlugins(), which also just clears the slot.
    if (cISoundService* sound = mServices.soundService.load()) {
        if (mSoundListener) sound->ReleaseListener(mSoundListener);
        mSoundListener = nullptr;
        sound->StopAll();
        mServices.soundService = nullptr;
    }
    if (mProfiler) {
        // The run goes on without it; the player learns where it could not be written.
        std::string keptAside;
        if (!mProfiler->Report(kProfileReportFile, &keptAside)) {
            // Saved first, because the calls that build and print the message may change errno.
            const int error = errno;
            std::fprintf(stderr, "%s cannot be written: %s\n",
                         paths_display(kProfileReportFile).c_str(), std::strerror(error));
        }
        if (!keptAside.empty()) std::fprintf(stderr, "%s\n", keptAside.c_str());
        delete mProfiler;
        mProfiler = nullptr;
    }
    UnloadPlugins();
    for (auto& [name, folder] : mOwnFolders) fileio_free_dir(folder);
    fileio_free_dir(mShapesFolder);
    fileio_free_dir(mCurrentFolder);
}

void SimHost::StopLoading() {
    mLoadThread.Stop();
}

// A null `out` asks only whether the service is there. The address leaves as a void pointer, so
// the caller must read it back as the very interface its id stands for.
template <class tInterface>
int32_t SimHost::AnswerWith(tInterface* service, void** out) {
    if (out) *out = service;
    return service ? 1 : 0;
}

int32_t SimHost::QueryInterface(const GUID& id, void** out) {
    // Both ids get the cISimHost address. The cast settles which base is meant, since a void
    // pointer cannot be adjusted afterwards.
    if (id == IID_SimHost || id == IID_Plugin)
        return AnswerWith(static_cast<cISimHost*>(this), out);
    // The acquire load lets a caller on another thread see the finished object behind the pointer,
    // provided the slot was filled with release order.
    constexpr auto acquire = std::memory_order_acquire;
    if (id == IID_EffectsService) return AnswerWith(mServices.effects.load(acquire), out);
    if (id == IID_EffectsCanvas) return AnswerWith(HostEffectsCanvas(), out);
    if (id == IID_SoundService) return AnswerWith(mServices.soundService.load(acquire), out);
    if (id == IID_PluginLoader) return AnswerWith(mServices.pluginsLoader.load(acquire), out);
    if (id == IID_Networker) return AnswerWith(mServices.networker.load(acquire), out);
    // A plain pointer, not an atomic: LoadPlugins() sets it before the load thread starts.
    if (id == IID_WindowManager) return AnswerWith(mServices.windowManager, out);
    if (id == IID_NetEventSink) return AnswerWith(mServices.sink.load(acquire), out);
    if (id == IID_CodedTextFile) return AnswerWith(mServices.codedFiles.load(acquire), out);
    if (id == IID_PhraseBook) return AnswerWith(mServices.phraseBook.load(acquire), out);
    if (id == IID_TextBank) return AnswerWith(mServices.textBank.load(acquire), out);
    if (out) *out = nullptr;
    return 0;
}

uint32_t SimHost::AddRef() {
    std::lock_guard hold(mRefLock);
    mRefCount = mRefCount + 1;
    return mRefCount;
}

uint32_t SimHost::Release() {
    std::lock_guard hold(mRefLock);
    // An unmatched Release() leaves the count at 0; without the test the answer would wrap to a
    // huge number. Reaching 0 has no effect, since exit_hook() is what deletes the host.
    if (mRefCount > 0) mRefCount = mRefCount - 1;
    return mRefCount;
}

// ---- Engine hooks ----------------------------------------------------------------------------

int32_t SimHost::OnCommandOption(const char* text) {
    return mWords.OnCommandOption(text);
}

int32_t SimHost::OnCommandWord(const char* word) {
    int32_t result = mWords.OnCommandWord(word);
    // The texts point into the strings mWords holds, and a new token can move those strings. The
    // list is therefore rebuilt after every word, and a pointer taken from it earlier must not be
    // kept across one.
    mTokenTexts.clear();
    for (const std::string& token : mWords.Tokens()) mTokenTexts.push_back(token.c_str());
    return result;
}

int32_t SimHost::OnEngineSetup() {
    engine_requested_mode()->flags |= kModeDepthWanted | kModeDepth16;
    return 1;
}

void SimHost::OnGraphicsSetup() {}

// Runs when the display has its mode: sets up the depth state, keeps the texture filters, checks
// the size and only then starts loading. Later steps rely on the earlier ones, so plug-ins never
// load on a refused screen.
int32_t SimHost::OnGraphicsStart() {
    gfx_set_depth_modes(1, kStateDepthTest, kStateDepthTest, kStateDepthBits);
    gfx_set_state_mask(gfx_state.allowed_mask | kStateDepthBits);
    const sColour black{0, 0, 0, 0};
    gfx_set_clear(kClearDepth, &black);
    gfx_apply_depth_flags(kStateDepthTest);
    win_show_cursor(false);
    int32_t mag = 0;
    int32_t min = 0;
    // Read before LoadPlugins(), so mFlow keeps the filters the run began with and not a plug-in's
    // choice.
    GetTextureFilter(&mag, &min);
    mFlow.KeepTextureFilters(mag, min);
    LoadColours("COLS.FCD", nullptr);
    // The result is 1 here as well: the program ends through the quit request already made, not
    // through this answer.
    if (RefuseSmallScreen()) return 1;
    SayScreenSizeTaken();
    LoadPlugins();
    return 1;
}

bool SimHost::RefuseSmallScreen() {
    const int32_t width = gfx_state.width, height = gfx_state.height;
    // Both sides must fit; one that is too small is enough to refuse.
    if (width >= kFrontEndScreenWidth && height >= kFrontEndScreenHeight) return false;
    // The pages would be cut off and their buttons out of reach: nothing is loaded.
    // The size asked for is named too when the display could not give it.
    char size[64];
    // Asked for 800 x 600 and given 512 x 384, this gives "512 x 384 (asked: 800 x 600)". Four
    // numbers of 11 characters and the fixed text take 60, so the 64 bytes hold the longest case.
    if (asked_width > 0 && asked_height > 0 && (asked_width != width || asked_height != height))
        std::snprintf(size, sizeof size, "%d x %d (asked: %d x %d)", int(width), int(height),
                      int(asked_width), int(asked_height));
    else
        std::snprintf(size, sizeof size, "%d x %d", int(width), int(height));
    char text[256];
    std::snprintf(text, sizeof text,
                  "The screen size %s is too small: the menus need %d x %d or more.\n"
                  "Start without -R, or with -R6 (640 x 480), -R8 (800 x 600) or -R1 "
                  "(1024 x 768).",
                  size, int(kFrontEndScreenWidth), int(kFrontEndScreenHeight));
    // Nothing is loaded yet: a quit request while the box waits, or after it on the way out,
    // ends the program at once with the same status.
    quit_signals_box_up(1);
    // Logged before the box opens, because a quit request during the wait ends the process without
    // coming back here.
    crash_log_print("%s: %s\r\n", app_hooks.title, text);
    win_message_box(nullptr, text, app_hooks.title, MB_OK | MB_ICONERROR);
    // Once the box is closed the ordinary way out must give the same status as
    // quit_signals_box_up() set for a quit request.
    engine_set_exit_code(1);
    RequestQuit(1);
    return true;
}

void SimHost::OnExit() {}

void SimHost::OnIdle() {}

// ---- Loading and unloading -------------------------------------------------------------------

int32_t SimHost::LoadPlugins() {
    ProfileBegin("SimHost::LoadPlugins()");
    mServices.loading = true;

    // "System" loads at once on this thread: the window manager must exist before the
    // "Plugins" loader opens its progress meter.
    mServices.windowManager = nullptr;
    mServices.systemLoader = new cPluginLoader("System", this, mWorkFolder);
    mServices.systemList = mServices.systemLoader->GetList(&mServices.systemCount);
    // The first plug-in that offers a window manager factory decides. When its Create() fails the
    // search still ends, and windowManager stays null.
    for (int32_t i = 0; i < mServices.systemCount; ++i) {
        auto* factory =
            AnswerOf<cIWindowManagerFactory>(mServices.systemList[i], IID_WindowManagerFactory);
        if (!factory) continue;
        cIWindowManager* made = nullptr;
        if (factory->Create(&made)) mServices.windowManager = made;
        break;
    }
    ShowSplash();
    // From here on the load thread shares mServices, so the "System" list and the window manager
    // must be complete before this call.
    return mLoadThread.Start() ? 1 : 0;
}

// Drawn here on the main thread, before the load thread starts: presentation stays on the
// thread that owns the window.
void SimHost::ShowSplash() {
    sFolder* folder = OpenFolder("Plugins\\FrontEnd", GetCurrentPath(0), 0);
    // No folder or no image only means no picture; loading goes on.
    if (!folder) return;
    sSurface* image = LoadSurface(0, 640, 480, 0, 0, 0, folder, "AppStartSplash.pcx", 0, 0);
    sSurface* screen = GetScreenSurface();
    if (image && screen) {
        ClearScreenBuffers(sColour{0, 0, 0, 255});
        // Centres the 640 x 480 picture: a 1024 x 768 screen gives 192 and 144, a 640 x 480 screen
        // gives 0 and 0.
        const int32_t x = (GetScreenWidth() - 640) / 2;
        const int32_t y = (GetScreenHeight() - 480) / 2;
        BlitSurface(image, GetScreenSurface(), x, y, 0);
        FlipScreen();
        // Drawn again after the flip so that the other buffer holds the picture too, and a further
        // flip does not show an empty screen. The surface is asked for anew, as the flip may have
        // changed which one is drawn to.
        BlitSurface(image, GetScreenSurface(), x, y, 0);
    }
    // Freed outside the drawing test, because the image may have loaded when there was no screen
    // surface.
    if (image) FreeSurface(image);
    CloseFolder(folder);
}

// The load thread must have ended before this runs, since it fills the same slots and lists. Every
// slot is emptied on the way, so a second call releases nothing twice.
void SimHost::UnloadPlugins() {
    ProfileBegin("SimHost::UnloadPlugins()");
    sHostServices& s = mServices;
    s.soundService = nullptr;
    ReleaseAndForget(s.effects);
    ReleaseAndForget(s.worldFactory);
    ReleaseAndForget(s.worldService);
    ReleaseAndForget(s.frontEndFactory);
    // Cleared before the front end is released, so a reader that goes by the flag does not take it
    // for ready while it goes away.
    s.frontEndPublished = false;
    ReleaseAndForget(s.frontEnd);
    ReleaseAndForget(s.phraseBookFactory);
    ReleaseAndForget(s.phraseBook);
    ReleaseAndForget(s.textBankFactory);
    ReleaseAndForget(s.textBank);
    ReleaseAndForget(s.registryFactory);
    ReleaseAndForget(s.registry);
    ReleaseAll(s.occupantFactories);
    ReleaseAll(s.flyableFactories);
    ReleaseAll(s.mapFactories);
    ReleaseAll(s.networkerFactories);
    ReleaseAll(s.gameModeFactories);
    // The loader leaves its slot first, so QueryInterface() answers null for it while its list is
    // being freed.
    if (cIPluginLoader* loader = s.pluginsLoader.exchange(nullptr)) {
        // Must follow the releases above: an object has to be let go while the module with its
        // code is still loaded.
        loader->FreeList(s.pluginsList);
        s.pluginsList = nullptr;
        s.pluginsCount = 0;
        loader->Release();
    }
    ReleaseAndForget(s.codedFiles);
    // The sink is deleted, not released, so the host is its one owner. Deleting null does nothing
    // when it was never made.
    delete s.sink.exchange(nullptr);
    // The window manager came from a "System" plug-in, so it goes before that list is freed.
    ReleaseAndForget(s.windowManager);
    if (s.systemLoader) {
        s.systemLoader->FreeList(s.systemList);
        s.systemList = nullptr;
        s.systemCount = 0;
        // Last, because the loader is needed to free its own list.
        ReleaseAndForget(s.systemLoader);
    }
    ProfileEnd("SimHost::UnloadPlugins()");
}
