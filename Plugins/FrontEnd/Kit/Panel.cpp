/*
 * Runs a tree of widgets: Create, Update, Paint and Destroy walk the children, while the input,
 * process and overlay passes walk the sub-panels, the deepest first. Activity flows downwards: a
 * change of the enabled, visible or parent-active flag goes through UpdateActive to SetActive,
 * which hands the result to the sub-panels. The two maps hold plain pointers that the panel does
 * not delete; mOwned holds the labels that it does.
 */
#include "Plugins/FrontEnd/Kit/Panel.h"

#include "Plugins/FrontEnd/Kit/TextLabel.h"

cPanel::~cPanel() {
    Clear();
}

std::vector<int32_t> cPanel::ChildIds() const {
    std::vector<int32_t> ids;
    ids.reserve(mChildren.size());
    for (const auto& entry : mChildren) ids.push_back(entry.first);
    return ids;
}

std::vector<int32_t> cPanel::SubPanelIds() const {
    std::vector<int32_t> ids;
    ids.reserve(mSubPanels.size());
    for (const auto& entry : mSubPanels) ids.push_back(entry.first);
    return ids;
}

cWidget* cPanel::ChildAt(int32_t id) const {
    const auto found = mChildren.find(id);
    return found == mChildren.end() ? nullptr : found->second;
}

cPanel* cPanel::SubPanelAt(int32_t id) const {
    const auto found = mSubPanels.find(id);
    return found == mSubPanels.end() ? nullptr : found->second;
}

bool cPanel::HasChild(const cWidget* widget) const {
    // Ids start at 0, so -1 finds nothing for null. The pointer is compared too, because panels
    // number their children separately and ids repeat between them.
    const auto found = mChildren.find(widget ? widget->Id() : -1);
    return found != mChildren.end() && found->second == widget;
}

bool cPanel::Create() {
    if (!cWidget::Create()) return false;
    bool result = true;
    for (int32_t id : ChildIds()) {
        if (!result) break;
        if (cWidget* child = ChildAt(id)) result = child->Create();
    }
    return result;
}

bool cPanel::Update() {
    if (!mCreated || !mEnabled || (!mShown && !mDefaultShown)) return true;
    bool result = true;
    for (int32_t id : ChildIds()) {
        cWidget* child = ChildAt(id);
        if (!child) continue;
        // A child whose show request and creation differ is brought in line here. A failure is
        // remembered, but the remaining children still get their turn.
        if (child->GetShowRequest() != child->IsCreated()) {
            if (child->GetShowRequest()) {
                if (!child->Create()) result = false;
            } else {
                child->Destroy();
            }
        }
        if (!child->Update()) result = false;
    }
    if (!OnUpdate()) result = false;
    return result;
}

bool cPanel::Paint() {
    if (!mCreated || !mVisible) return true;
    cWidget::Paint();
    const std::vector<int32_t> ids = ChildIds();
    for (int32_t id : ids) {
        cWidget* child = ChildAt(id);
        if (child && !child->IsTopmost()) child->Paint();
    }
    // A second walk paints the topmost children over the rest; within each walk, a child added
    // later is painted later.
    for (int32_t id : ids) {
        cWidget* child = ChildAt(id);
        if (child && child->IsTopmost()) child->Paint();
    }
    return true;
}

bool cPanel::Destroy() {
    if (!mCreated) return false;
    for (int32_t id : ChildIds()) {
        if (cWidget* child = ChildAt(id)) child->Destroy();
    }
    cWidget::Destroy();
    return true;
}

bool cPanel::SetVisible(bool visible) {
    // UpdateActive reads mVisible, so the flag has to be set first; hiding a panel thus also makes
    // it inactive.
    mVisible = visible;
    UpdateActive();
    for (int32_t id : ChildIds()) {
        if (cWidget* child = ChildAt(id)) child->SetParentShown(visible);
    }
    return true;
}

bool cPanel::OnDestroy() {
    cWidget::OnDestroy();
    Clear();
    return true;
}

bool cPanel::InputPass() {
    if (!mCreated || !mActive) return true;
    // Sub-panels go first, so this panel's OnInput can already read the clicks their buttons
    // counted in the same pass.
    for (int32_t id : SubPanelIds()) {
        if (cPanel* panel = SubPanelAt(id)) panel->InputPass();
    }
    OnInput();
    return true;
}

bool cPanel::ProcessPass() {
    if (!mCreated || !mActive) return true;
    for (int32_t id : SubPanelIds()) {
        if (cPanel* panel = SubPanelAt(id)) panel->ProcessPass();
    }
    OnProcess();
    return true;
}

bool cPanel::OverlayPass() {
    if (!mCreated || !mActive || !mVisible) return true;
    for (int32_t id : SubPanelIds()) {
        if (cPanel* panel = SubPanelAt(id)) panel->OverlayPass();
    }
    OnOverlay();
    return true;
}

bool cPanel::SetEnabled(bool enabled) {
    if (enabled == mEnabled) return true;
    mEnabled = enabled;
    return UpdateActive();
}

bool cPanel::SetActive(bool active) {
    if (active == mActive) return true;
    mActive = active;
    // Each sub-panel combines the new value with its own flags, so a disabled one stays inactive
    // when its parent turns active.
    for (int32_t id : SubPanelIds()) {
        if (cPanel* panel = SubPanelAt(id)) panel->SetParentActive(active);
    }
    return true;
}

bool cPanel::SetParentActive(bool active) {
    if (active == mParentActive) return true;
    mParentActive = active;
    return UpdateActive();
}

bool cPanel::UpdateActive() {
    return SetActive(mEnabled && mParentActive && mVisible);
}

bool cPanel::AddChild(cWidget* widget) {
    if (!widget) return false;
    widget->SetShowRequest(true);
    const int32_t id = mNextChildId++;
    widget->SetId(id);
    return mChildren.emplace(id, widget).second;
}

bool cPanel::AddSubPanel(cPanel* panel) {
    if (!AddChild(panel)) return false;
    return mSubPanels.emplace(panel->Id(), panel).second;
}

bool cPanel::RemoveChild(cWidget* widget) {
    if (!widget) return false;
    return mChildren.erase(widget->Id()) > 0;
}

bool cPanel::RemoveSubPanel(cPanel* panel) {
    if (!RemoveChild(panel)) return false;
    return mSubPanels.erase(panel->Id()) > 0;
}

void cPanel::PlaceChild(cWidget* widget, int32_t x, int32_t y, int32_t w, int32_t h) {
    // x and y count from this panel's corner: 20 in a panel at screen 100 gives 120. The sum uses
    // the panel's position at this call, so the panel must be placed first.
    if (widget) widget->SetGeometry(x, y, w, h, x + mScreenX, y + mScreenY);
}

bool cPanel::AddTextLabel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t fontId,
                          int32_t hAlign, int32_t vAlign, int32_t textId, const sColor& colour,
                          int32_t top, int32_t bottom, int32_t left, int32_t right,
                          bool singleLine) {
    auto label = std::make_unique<cTextLabel>();
    PlaceChild(label.get(), x, y, w, h);
    label->Setup(fontId, hAlign, vAlign, textId, colour, top, bottom, left, right);
    label->SetSingleLine(singleLine);
    if (!AddChild(label.get())) return false;
    mOwned.push_back(std::move(label));
    return true;
}

void cPanel::Clear() {
    // The maps are emptied before mOwned deletes the labels they point to. The id counter keeps
    // its value, so an id saved by a walk in progress finds nothing rather than a widget added
    // later.
    mSubPanels.clear();
    mChildren.clear();
    mOwned.clear();
}
