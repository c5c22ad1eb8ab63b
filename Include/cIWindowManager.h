#pragma once
// The window manager: named windows drawn over the frame. Open and close requests are queued
// and applied at the next Update, so another thread may make them; names compare without
// regard to case.
#include <cstdint>

#include "Include/cIPlugin.h"

class cIWindowManager;
class cWindowComponent;
class cWindowContainer;

// Window messages: the number and its two values.
inline constexpr uint32_t WINMSG_OPENED = 0;
inline constexpr uint32_t WINMSG_CLOSED = 1;
inline constexpr uint32_t WINMSG_UPDATE = 2;
inline constexpr uint32_t WINMSG_DRAW = 3;
inline constexpr uint32_t WINMSG_ADDLINE = 4;
inline constexpr uint32_t WINMSG_SETPROGRESS = 5;
inline constexpr uint32_t WINMSG_STEPPROGRESS = 6;
inline constexpr uint32_t WINMSG_SETLABEL = 7;

// A top-level window: a name, a rectangle on the screen and named child components. It answers
// IID_WindowContainer only.
class cIWindowContainer : public cIPlugin {
  public:
    virtual const char* GetName() = 0;  // "" when none was set
    virtual void SetName(const char* name) = 0;
    // Also loads the window's image at the rectangle's size; true even when that fails.
    virtual bool SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // false: the component is not valid. A taken name keeps its first child (still true).
    virtual bool AddChild(cWindowComponent* component, const char* childName) = 0;
    virtual cIWindowManager* GetManager() = 0;
};

class cIWindowManager : public cIPlugin {
  public:
    virtual bool HandleInput(int32_t key) = 0;  // true: pass the key on
    // A window of the type's template in *out (the caller owns the reference). A type without
    // a template leaves *out alone and still answers true.
    virtual bool CreateWindow(const char* type, cWindowContainer** out) = 0;
    virtual bool OpenWindow(const char* type) = 0;   // false: no such template
    virtual bool CloseWindow(const char* name) = 0;  // false: no open or queued window of that name
    // false: no open window of that name; the message is lost.
    virtual bool SendWindowMessage(const char* name, uint32_t message, uint32_t value1,
                                   void* value2) = 0;
    // A "messagebox" window, open at once; the arguments are not used. The result of AddWindow.
    virtual bool ShowMessageBox(int32_t a, int32_t b, int32_t c) = 0;
    virtual bool AddWindow(cWindowContainer* window) = 0;     // false: already open
    virtual bool RemoveWindow(cWindowContainer* window) = 0;  // false: not open
    virtual bool Update() = 0;
    virtual bool Draw() = 0;
};

class cIWindowManagerFactory : public cIPlugin {
  public:
    virtual bool Create(cIWindowManager** out) = 0;  // false: *out null
};
