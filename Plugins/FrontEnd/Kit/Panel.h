#pragma once
// A widget with children and sub-panels, running the per-frame passes over them. Children are
// kept by id in ascending order; every sub-panel is a child too. See Widget.h for who owns what.
#include <map>
#include <memory>
#include <vector>

#include "Plugins/FrontEnd/Kit/Widget.h"

class cPanel : public cWidget {
  public:
    cPanel() = default;
    ~cPanel() override;

    bool Create() override;
    bool Update() override;
    bool Paint() override;
    bool Destroy() override;
    bool SetVisible(bool visible) override;
    bool OnDestroy() override;

    virtual bool InputPass();
    virtual bool ProcessPass();
    virtual bool OverlayPass();
    virtual bool SetEnabled(bool enabled);
    virtual bool SetActive(bool active);
    virtual bool SetParentActive(bool active);
    virtual bool OnInput() { return true; }
    virtual bool OnProcess() { return true; }
    virtual bool OnOverlay() { return true; }

    // Sets the widget's show request and gives it the next id (used up even when it fails).
    bool AddChild(cWidget* widget);
    bool AddSubPanel(cPanel* panel);
    bool RemoveChild(cWidget* widget);   // true when an entry went
    bool RemoveSubPanel(cPanel* panel);  // true when a sub-panel entry went
    void PlaceChild(cWidget* widget, int32_t x, int32_t y, int32_t w, int32_t h);
    // A label the panel owns and deletes; false (and no label) when it could not be added.
    bool AddTextLabel(int32_t x, int32_t y, int32_t w, int32_t h, int32_t fontId, int32_t hAlign,
                      int32_t vAlign, int32_t textId, const sColor& colour, int32_t top,
                      int32_t bottom, int32_t left, int32_t right, bool singleLine);
    void Clear();
    bool UpdateActive();

    bool IsEnabled() const { return mEnabled; }
    bool IsActive() const { return mActive; }
    bool IsParentActive() const { return mParentActive; }
    int32_t ChildCount() const { return int32_t(mChildren.size()); }
    bool HasChild(const cWidget* widget) const;

  protected:
    // The ids at the start of a walk: a child may add or remove entries while it is called, so
    // each is looked up again before it is used.
    std::vector<int32_t> ChildIds() const;
    std::vector<int32_t> SubPanelIds() const;
    cWidget* ChildAt(int32_t id) const;
    cPanel* SubPanelAt(int32_t id) const;

    bool mEnabled = true;
    bool mActive = true;
    bool mParentActive = true;
    int32_t mNextChildId = 0;
    std::map<int32_t, cPanel*> mSubPanels;
    std::map<int32_t, cWidget*> mChildren;
    std::vector<std::unique_ptr<cWidget>> mOwned;
};
