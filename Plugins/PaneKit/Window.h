#pragma once
// PaneKit's windows: a top-level window with an off-screen image, a name and named child
// components that draw themselves into that image. Everything reaches a window through
// WinProc with the window messages.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "Include/cISimHost.h"
#include "Include/cIWindowManager.h"
#include "Plugins/PaneKit/Surface.h"

class cFont;
class cFontManager;

class cWindowContainer : public cIWindowContainer {
  public:
    cWindowContainer(cIWindowManager* manager, cISimHost* host);

    int32_t QueryInterface(const GUID& id, void** out) override;  // IID_WindowContainer only
    // WINMSG_DRAW draws the children and puts the image on the screen; any other message goes
    // to the children in name order until one takes it. Always true.
    bool WinProc(uint32_t message, uint32_t value, void* pointer) override;
    ~cWindowContainer() override;

    const char* GetName() override { return mName.c_str(); }
    void SetName(const char* name) override { mName = name ? name : ""; }
    bool SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    bool AddChild(cWindowComponent* component, const char* childName) override;
    cIWindowManager* GetManager() override { return mManager; }
    virtual bool DrawChildren();

    cSurface& Image() { return mImage; }
    cWindowComponent* Child(const std::string& name) const {  // lent; null when none
        const auto found = mChildren.find(name);
        return found == mChildren.end() ? nullptr : found->second;
    }

  private:
    std::string mName;
    std::map<std::string, cWindowComponent*> mChildren;
    cIWindowManager* mManager;
    cISimHost* mHost;
    cSurface mImage;
    int32_t mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
};

class cWindowComponent : public cIPlugin {
  public:
    cWindowComponent(cWindowContainer* owner, cISimHost* host);

    int32_t QueryInterface(const GUID& id, void** out) override;  // IID_WindowComponent only
    virtual bool IsValid() { return true; }
    // Relative to the window's image.
    virtual bool SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

  protected:
    cWindowContainer* mWindow;  // the window it was made for
    cISimHost* mHost;
    int32_t mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
};

// Lines of text, the newest at the bottom, the oldest dropped when they no longer fit; a red
// frame round them.
class cMultiText : public cWindowComponent {
  public:
    cMultiText(cWindowContainer* owner, cISimHost* host);
    bool WinProc(uint32_t message, uint32_t value, void* pointer) override;
    virtual void Clear();
    virtual void AddLine(const char* text);  // null counts as empty
    virtual bool Draw(cSurface* image);

    const std::list<std::string>& Lines() const { return mLines; }
    uint32_t Capacity() const { return mCapacity; }

  private:
    std::list<std::string> mLines;
    cFontManager* mFontManager = nullptr;
    cFont* mFont = nullptr;
    uint32_t mCapacity = 0;
};

// The loading meter: a red bar for a value from 0 to 100 and a centred label. The load thread
// sets the value and the label while the main thread draws it: every message runs alone under
// the busy flag.
class cProgressMeter : public cWindowComponent {
  public:
    cProgressMeter(cWindowContainer* owner, cISimHost* host);
    bool WinProc(uint32_t message, uint32_t value, void* pointer) override;
    virtual bool Draw(cSurface* image);

    uint32_t Value() const { return mValue; }  // call only while no other thread sends

  private:
    cFontManager* mFontManager = nullptr;
    cFont* mFont = nullptr;
    uint32_t mValue = 0;
    std::string mLabel;
    // Test-and-set with acquire, clear with release: the next holder sees the value and the
    // label the last one left.
    std::atomic_flag mBusy;
    int32_t mLabelX = 0, mLabelY = 0, mLabelW = 0;  // the label drawn last, erased next time
};

class cStaticText : public cWindowComponent {
  public:
    cStaticText(cWindowContainer* owner, cISimHost* host);
    bool WinProc(uint32_t message, uint32_t value, void* pointer) override;
    virtual bool SetText(const char* text);  // null counts as empty
    virtual bool Draw(cSurface* image);

    const std::string& Text() const { return mText; }

  private:
    std::string mText;
    cFontManager* mFontManager = nullptr;
    cFont* mFont = nullptr;
};

inline constexpr uint32_t kMaxProgressBeforeEnd = 98;
