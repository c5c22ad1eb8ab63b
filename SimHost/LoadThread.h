#pragma once
// cLoadThread: the plug-in load thread. It loads the "Plugins" tree, collects the game's
// factories, creates the chained services, the networker and the local user, registers the
// local player with the networker and finally publishes the front end to the frame. The main
// thread keeps running frames meanwhile; what it reads from here is announced by atomics in
// the services record, each stored (release) only after what it announces is complete.
//
// Quit may come at any moment: Stop asks the thread to end at its next step (between two
// modules, between two links of the chain) and joins it. A plug-in's GetPlugin or creation
// call that is under way runs to its end first, and may need the engine lock for that, so the
// caller of Stop must not hold the engine lock.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Kernel.h"

class cCommandWords;
class cFatalMessage;
class cIPlugin;
class cISimHost;
struct GUID;
struct sHostServices;

// The start-up text shown while a network game connects.
inline constexpr int32_t kConnectingText = 1000;
// The fatal text when the local player cannot be registered and the networker names no reason.
inline constexpr int32_t kPlayerNotRegisteredText = 1003;

struct sLoadThreadServices {
    cISimHost* host = nullptr;        // given to every plug-in; the fatal pair and the start-up
                                      // text go through its operations
    sHostServices* loaded = nullptr;  // what the thread fills
    cFatalMessage* fatal = nullptr;   // why loading stopped, for the message box
    const cCommandWords* words = nullptr;  // the networker's and player's names, the server flag
    const std::vector<const char*>* tokens = nullptr;  // the command words for the networker
    std::filesystem::path workFolder;                  // "Plugins" is found below it
};

class cLoadThread {
  public:
    explicit cLoadThread(sLoadThreadServices services);
    ~cLoadThread();  // stops and joins the thread
    cLoadThread(const cLoadThread&) = delete;
    cLoadThread& operator=(const cLoadThread&) = delete;

    bool Start();  // false: the thread could not be made
    // Ends loading at its next step and waits for the thread. Safe to call more than once, and
    // when the thread never started.
    void Stop();
    bool IsStopping() const { return mStop.load(std::memory_order_acquire); }

    // The thread's body and its work on the "Plugins" list, on the calling thread (tests).
    void Run();
    void JoinPlugins();

  private:
    // A required plug-in missing or a creation failed: logged by name, the fatal pair posted
    // and loading ended, so the program never waits on the progress screen in silence.
    void LoadFailed(const char* what);
    // "; <module>: <why>" for the modules of either tree that could not be loaded; empty when
    // every one loaded.
    std::string ModulesNotLoaded();
    // Loading ends here because quit was asked for: no message, the flag cleared.
    void Stopped();
    template <class tFactory, class tService>
    bool CreateLink(const GUID& id, const char* what, cIPlugin** held,
                    std::atomic<tService*>* service, bool (tFactory::*create)(tService**));

    sLoadThreadServices mServices;
    cISimHost* mHost;
    sHostServices& mLoaded;
    std::atomic<bool> mStop{false};
    cKernelThread mThread;
};
