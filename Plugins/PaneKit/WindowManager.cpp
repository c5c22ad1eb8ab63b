/*
 * Keeps the set of open windows and passes the host's update, draw and named messages on to them.
 * OpenWindow and CloseWindow only queue their work; Update applies the queue and then sends each
 * open window its update message, while ShowMessageBox, AddWindow and RemoveWindow change the open
 * set at once. The open set, both queues and the pending flag are used under mLock. One reference
 * travels with a window, from CreateWindow through the queue into the open set, and is released
 * when the window leaves.
 */
#include "Plugins/PaneKit/WindowManager.h"

#include <new>

#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/PaneKit/Window.h"
#include "Platform/NoCase.h"

namespace {

// Every live manager shares the module's host, folder and fonts; the last one to go frees
// them, so a second manager never draws with fonts the first has destroyed.
int live_managers = 0;

// A null on either side never matches, so a null type finds no template and a null name finds no
// window.
bool SameName(const char* a, const char* b) {
    return a && b && nocase_equal(a, b);
}

// The window rectangle is in layout coordinates, the child rectangle relative to the window's
// image. For kProgress the window is 600 x 40 (620 - 20, 460 - 420) and its child spans 13 to 580
// across and 10 to 30 down.
struct sTemplate {
    const char* type;
    int32_t left, top, right, bottom;
    int32_t childLeft, childTop, childRight, childBottom;
    const char* childName;
};

const sTemplate kTest = {"test", 0, 0, 304, 406, 10, 10, 200, 200, "TEST OF MULTITEXT"};
const sTemplate kMessageBox = {"messagebox", 220, 140, 420, 340, 50, 50, 150, 150, "STATICTEXT"};
const sTemplate kProgress = {"progress meter", 20, 420, 620, 460, 13, 10, 580, 30, "PROGRESSMETER"};

const char* const kTestLines[] = {
    "Testing the fonts.",
    " ",
    "This is a test of the MultiText component which",
    "is painting as a child of the TestWindow.",
    " ",
    "The picture is a property of the container window.",
    " ",
    "* Async message pump implemented.",
    "* Cursor logic moved to PaneKit.",
};

}  // namespace

cWindowManager::cWindowManager(cISimHost* host, const char* pluginFolder) : mHost(host) {
    mOwner = host;
    ++live_managers;
    // Host and folder are module-wide values that the kit's code reads through GetHost and
    // GetPluginDir, so they are set before the fonts and the cursor are loaded.
    SetHost(host);
    SetPluginDir(pluginFolder ? pluginFolder : "");
    cFontManager::CreateInstance();
    mCursor.Load(kPaneCursorFile.width, kPaneCursorFile.height, kPaneCursorFile.name);
}

cWindowManager::~cWindowManager() {
    {
        std::lock_guard hold(mLock);
        // Takes begin() afresh each round because the erase invalidates it. The closed message
        // goes out while the window is still alive and listed.
        while (!mOpen.empty()) {
            cWindowContainer* window = mOpen.begin()->first;
            window->WinProc(WINMSG_CLOSED, 0, nullptr);
            mOpen.erase(mOpen.begin());
            window->Release();
        }
        // Never opened, so no message; but they hold the reference CreateWindow gave.
        for (cWindowContainer* window : mPendingAdditions) window->Release();
        mPendingAdditions.clear();
        mPendingRemovals.clear();
        mPending = false;
    }
    mCursor.Release();
    // Counted down only after this manager's windows and cursor are released, so the shared fonts
    // outlast the components that use them.
    if (--live_managers == 0) {
        cFontManager::DestroyInstance();
        ReleaseModuleGlobals();
    }
}

int32_t cWindowManager::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_WindowManager, IID_Plugin});
}

bool cWindowManager::HandleInput(int32_t) {
    return true;
}

// An unknown type also returns true and leaves *out untouched, so callers start with a null
// pointer and test that, not just the result. False means the window could not be allocated.
bool cWindowManager::CreateWindow(const char* type, cWindowContainer** out) {
    const sTemplate* found = nullptr;
    for (const sTemplate* known : {&kTest, &kMessageBox, &kProgress}) {
        if (SameName(type, known->type)) found = known;
    }
    if (!found || !out) return true;

    auto* window = new (std::nothrow) cWindowContainer(this, mHost);
    if (!window) return false;
    window->SetName(type);
    window->SetRect(found->left, found->top, found->right, found->bottom);
    cWindowComponent* child = nullptr;
    if (found == &kTest) {
        child = new (std::nothrow) cMultiText(window, mHost);
    } else if (found == &kMessageBox) {
        child = new (std::nothrow) cStaticText(window, mHost);
    } else {
        child = new (std::nothrow) cProgressMeter(window, mHost);
    }
    if (child) {
        child->SetRect(found->childLeft, found->childTop, found->childRight, found->childBottom);
        if (found == &kTest) {
            for (const char* line : kTestLines) {
                child->WinProc(WINMSG_ADDLINE, 0, const_cast<char*>(line));
            }
        } else if (found == &kMessageBox) {
            static_cast<cStaticText*>(child)->SetText("MessageBox.");
        }
        // A refused child is still ours to release. The window is handed out even without a child.
        if (!window->AddChild(child, found->childName)) child->Release();
    }
    *out = window;
    return true;
}

bool cWindowManager::OpenWindow(const char* type) {
    cWindowContainer* window = nullptr;
    if (CreateWindow(type, &window) && window) {
        std::lock_guard hold(mLock);
        mPendingAdditions.push_back(window);
        mPending = true;
        return true;
    }
    if (window) window->Release();
    return false;
}

// The caller holds mLock. Compares the window's present name, not the one stored when it was
// added, so a later SetName counts.
cWindowContainer* cWindowManager::FindOpenLocked(const char* name) {
    for (auto& [window, added] : mOpen) {
        if (SameName(window->GetName(), name)) return window;
    }
    return nullptr;
}

// An open window is only queued here and goes on receiving messages until the next Update.
bool cWindowManager::CloseWindow(const char* name) {
    std::lock_guard hold(mLock);
    if (cWindowContainer* window = FindOpenLocked(name)) {
        mPendingRemovals.push_back(window);
        mPending = true;
        return true;
    }
    // A window closed before the update that would open it is withdrawn: otherwise a quick
    // open-and-close (a fast plug-in load) would leave it open for good.
    for (auto it = mPendingAdditions.begin(); it != mPendingAdditions.end(); ++it) {
        if (!SameName((*it)->GetName(), name)) continue;
        cWindowContainer* window = *it;
        mPendingAdditions.erase(it);
        // Withdrawing one addition must not cancel other queued work, so the flag falls only when
        // both queues are empty.
        mPending = !mPendingAdditions.empty() || !mPendingRemovals.empty();
        window->Release();  // never opened, so neither opened nor closed messages
        return true;
    }
    return false;
}

// A window still waiting for Update is not found and gives false. True means the window was found;
// what its WinProc returned is dropped.
bool cWindowManager::SendWindowMessage(const char* name, uint32_t message, uint32_t value1,
                                       void* value2) {
    std::lock_guard hold(mLock);
    cWindowContainer* window = FindOpenLocked(name);
    if (!window) return false;
    window->WinProc(message, value1, value2);
    return true;
}

// Skips the queue: the box is open when this returns, and nothing here waits for an answer.
bool cWindowManager::ShowMessageBox(int32_t, int32_t, int32_t) {
    cWindowContainer* window = nullptr;
    CreateWindow("messagebox", &window);
    if (!window) return false;
    std::lock_guard hold(mLock);
    if (AddWindowLocked(window)) return true;
    window->Release();
    return false;
}

// On true the open set takes over the caller's reference without adding one; on false the caller
// still owns it. Windows are told apart by pointer, so two of the same name can be open together.
bool cWindowManager::AddWindowLocked(cWindowContainer* window) {
    if (!window || mOpen.count(window)) return false;
    mOpen.emplace(window, window->GetName());
    window->WinProc(WINMSG_OPENED, 0, nullptr);
    return true;
}

bool cWindowManager::RemoveWindowLocked(cWindowContainer* window) {
    const auto found = mOpen.find(window);
    // The pointer is looked up before it is used: a window queued twice by two CloseWindow calls
    // is removed once, and the second pass stops here.
    if (found == mOpen.end()) return false;
    window->WinProc(WINMSG_CLOSED, 0, nullptr);
    mOpen.erase(found);
    window->Release();
    return true;
}

bool cWindowManager::AddWindow(cWindowContainer* window) {
    std::lock_guard hold(mLock);
    return AddWindowLocked(window);
}

bool cWindowManager::RemoveWindow(cWindowContainer* window) {
    std::lock_guard hold(mLock);
    return RemoveWindowLocked(window);
}

bool cWindowManager::Update() {
    std::lock_guard hold(mLock);
    if (mPending) {
        // Removals run first, so closing a window and reopening its type before one Update closes
        // the old window before the new one opens.
        for (cWindowContainer* window : mPendingRemovals) RemoveWindowLocked(window);
        mPendingRemovals.clear();
        for (cWindowContainer* window : mPendingAdditions) {
            // A window added twice would be held twice; the second reference goes back.
            if (!AddWindowLocked(window)) window->Release();
        }
        mPendingAdditions.clear();
        mPending = false;
    }
    // Windows added just above get their opened message and their first update in the same call.
    for (auto& [window, name] : mOpen) window->WinProc(WINMSG_UPDATE, 0, nullptr);
    return true;
}

bool cWindowManager::Draw() {
    {
        std::lock_guard hold(mLock);
        for (auto& [window, name] : mOpen) window->WinProc(WINMSG_DRAW, 0, nullptr);
    }
    // Drawn after the windows so that the cursor lies on top of them.
    DrawCursor();
    return true;
}

bool cWindowManager::FlipScreen() {
    if (mHost) mHost->FlipScreen();
    return true;
}
