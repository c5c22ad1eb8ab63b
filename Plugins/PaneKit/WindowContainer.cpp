#include "Include/sLock_record.h"
#include "Plugins/PaneKit/Window.h"

cWindowContainer::cWindowContainer(cIWindowManager* manager, cISimHost* host)
    : mManager(manager), mHost(host) {
    mOwner = host;
}

cWindowContainer::~cWindowContainer() {
    for (auto& [name, child] : mChildren) child->Release();
    mChildren.clear();
    mImage.Release();
}

int32_t cWindowContainer::QueryInterface(const GUID& id, void** out) {
    if (id != IID_WindowContainer) return 0;  // the out pointer stays as it was
    if (out) *out = this;
    return 1;
}

bool cWindowContainer::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    mLeft = left;
    mTop = top;
    mRight = right;
    mBottom = bottom;
    const int64_t width = int64_t(right) - left, height = int64_t(bottom) - top;
    if (width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX) {
        mImage.Load(int32_t(width), int32_t(height), kPlainDefaultImage.name);
    } else {
        mImage.Release();
    }
    return true;
}

bool cWindowContainer::AddChild(cWindowComponent* component, const char* childName) {
    // Refused: the caller keeps its reference. Taken: the window holds it; a second child of
    // a taken name is released at once, so no component is left without an owner.
    if (!component || !component->IsValid()) return false;
    if (!mChildren.emplace(childName ? childName : "", component).second) component->Release();
    return true;
}

bool cWindowContainer::WinProc(uint32_t message, uint32_t value, void* pointer) {
    if (message == WINMSG_DRAW) {
        DrawChildren();
        return true;
    }
    for (auto& [name, child] : mChildren) {
        if (child->WinProc(message, value, pointer)) break;
    }
    return true;
}

namespace {

// The windows are laid out on the 640 x 480 screen of the start-up splash and the front end's
// pages; on a larger screen those are centred, and the windows move with them.
constexpr int32_t kLayoutW = 640, kLayoutH = 480;

int32_t Centring(int32_t screen, int32_t layout) {
    return screen > layout ? (screen - layout) / 2 : 0;
}

}  // namespace

bool cWindowContainer::DrawChildren() {
    for (auto& [name, child] : mChildren) child->WinProc(WINMSG_DRAW, 0, &mImage);
    if (mHost && mImage.Handle()) {
        const int32_t x = mLeft + Centring(mHost->GetScreenWidth(), kLayoutW);
        const int32_t y = mTop + Centring(mHost->GetScreenHeight(), kLayoutH);
        mHost->BlitSurface(mImage.Handle(), mHost->GetScreenSurface(), x, y, 0);
    }
    return true;
}

cWindowComponent::cWindowComponent(cWindowContainer* owner, cISimHost* host)
    : mWindow(owner), mHost(host) {
    mOwner = host;
}

int32_t cWindowComponent::QueryInterface(const GUID& id, void** out) {
    if (id != IID_WindowComponent) return 0;  // the out pointer stays as it was
    if (out) *out = this;
    return 1;
}

bool cWindowComponent::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    mLeft = left;
    mTop = top;
    mRight = right;
    mBottom = bottom;
    return true;
}
