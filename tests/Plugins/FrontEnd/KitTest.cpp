// The widget kit's passes and the show-request lifecycle, on the memory host.
#include <string>
#include <vector>

#include "Plugins/FrontEnd/Kit/Panel.h"
#include "tests/support/FrontEndKit.h"

namespace {

// Records its lifecycle calls in a shared log as "<name>.<call>".
class cProbePanel : public cPanel {
  public:
    // The log is borrowed, not owned, so it has to outlive the panel.
    cProbePanel(std::vector<std::string>* log, std::string name) : mLog(log), mName(name) {}
    // Create, paint and destroy pass on to cPanel, because the base class still has to do its work
    // and its result decides success. The input, process and overlay hooks below only log and
    // report success.
    bool OnCreate() override {
        Note("create");
        return cPanel::OnCreate();
    }
    bool OnPaint() override {
        Note("paint");
        return cPanel::OnPaint();
    }
    bool OnDestroy() override {
        Note("destroy");
        return cPanel::OnDestroy();
    }
    bool OnInput() override {
        Note("input");
        return true;
    }
    bool OnProcess() override {
        Note("process");
        return true;
    }
    bool OnOverlay() override {
        Note("overlay");
        return true;
    }

  private:
    void Note(const char* what) { mLog->push_back(mName + "." + what); }
    std::vector<std::string>* mLog;
    std::string mName;
};

// The root is given its size and show request here but is not created, so each test can add
// children first and then decide when creation happens.
class KitTest : public FrontEndTest {
  protected:
    KitTest() : mRoot(&mLog, "root") {
        mRoot.SetGeometry(0, 0, 640, 480, 0, 0);
        mRoot.SetShowRequest(true);
    }
    // Puts a child in the root at (x, y) with the size given.
    void Add(cProbePanel* child, int32_t w, int32_t h, bool sub = true) {
        mRoot.PlaceChild(child, 10, 10, w, h);
        if (sub) {
            mRoot.AddSubPanel(child);
        } else {
            mRoot.AddChild(child);
        }
    }
    // Runs the passes in a fixed order, with Update first, since it creates or destroys children
    // according to their show requests and the later passes work on the result.
    void Frame() {
        mRoot.Update();
        mRoot.InputPass();
        mRoot.ProcessPass();
        mRoot.Paint();
        mRoot.OverlayPass();
    }
    // Counts exact entries such as "child.create", so the probe's name has to be included.
    size_t Count(const std::string& entry) const {
        return size_t(std::count(mLog.begin(), mLog.end(), entry));
    }

    // Declared before mRoot, which keeps its address: members are built in this order and
    // destroyed in reverse, so the log is there for the root's whole life.
    std::vector<std::string> mLog;
    cProbePanel mRoot;
};

TEST_F(KitTest, AChildWithoutWidthIsNeverCreatedAndStopsItsLaterSiblings) {
    cProbePanel first(&mLog, "first"), empty(&mLog, "empty"), later(&mLog, "later");
    Add(&first, 20, 20);
    Add(&empty, 0, 20);
    Add(&later, 20, 20);
    // Children are created in the order they were added. Creation stops at the empty one, so
    // "first" exists while "later" was not tried. The update below tries them separately, which is
    // why "later" then appears although the result is still false.
    EXPECT_FALSE(mRoot.Create());
    EXPECT_TRUE(first.IsCreated());
    EXPECT_FALSE(empty.IsCreated());
    EXPECT_FALSE(later.IsCreated());
    // The next update asks again: the empty one still fails, the rest of the frame goes on.
    EXPECT_FALSE(mRoot.Update());
    EXPECT_FALSE(empty.IsCreated());
    EXPECT_TRUE(later.IsCreated());
}

TEST_F(KitTest, ACreatedWidgetKeepsItsSizeAndOnlyMoves) {
    cProbePanel child(&mLog, "child");
    Add(&child, 20, 30);
    ASSERT_TRUE(mRoot.Create());
    // Asks for a new place and a new size together. Once the widget is created, the width and
    // height of 99 are ignored and only the position is taken over.
    child.SetGeometry(5, 6, 99, 99, 15, 16);
    EXPECT_EQ(child.W(), 20);
    EXPECT_EQ(child.H(), 30);
    EXPECT_EQ(child.X(), 5);
    EXPECT_EQ(child.ScreenY(), 16);
}

TEST_F(KitTest, TopmostChildrenPaintAfterTheOthersWhateverTheirId) {
    cProbePanel top(&mLog, "top"), plain(&mLog, "plain");
    top.SetTopmost(true);
    // Added first, so that painting in order of adding would put it below "plain". It has to come
    // last regardless.
    Add(&top, 20, 20);
    Add(&plain, 20, 20);
    ASSERT_TRUE(mRoot.Create());
    mRoot.Update();
    // Drops the creation entries, leaving only what Paint itself logs.
    mLog.clear();
    mRoot.Paint();
    EXPECT_EQ(mLog, (std::vector<std::string>{"root.paint", "plain.paint", "top.paint"}));
}

TEST_F(KitTest, AHiddenPanelTakesNoPartInTheInputProcessAndOverlayPasses) {
    cProbePanel child(&mLog, "child"), grandchild(&mLog, "grandchild");
    Add(&child, 100, 100);
    child.PlaceChild(&grandchild, 0, 0, 10, 10);
    child.AddSubPanel(&grandchild);
    ASSERT_TRUE(mRoot.Create());
    Frame();
    EXPECT_EQ(Count("grandchild.input"), 1u);
    EXPECT_EQ(Count("child.overlay"), 1u);

    // Hiding the child also makes the grandchild's parent inactive and not shown, though the
    // grandchild itself is not touched.
    child.SetVisible(false);
    EXPECT_FALSE(child.IsActive());
    EXPECT_FALSE(grandchild.IsParentActive());
    EXPECT_FALSE(grandchild.IsParentShown());
    mLog.clear();
    // The passes are started on the child directly, not through the root, so the silence shows
    // that the hidden panel itself refuses them, for its own hooks and for its subtree.
    child.InputPass();
    child.ProcessPass();
    child.OverlayPass();
    EXPECT_TRUE(mLog.empty());
}

TEST_F(KitTest, ClearingTheShowRequestDestroysAndSettingItCreatesAnew) {
    cProbePanel child(&mLog, "child");
    Add(&child, 20, 20);
    ASSERT_TRUE(mRoot.Create());
    EXPECT_EQ(Count("child.create"), 1u);

    child.SetShowRequest(false);
    EXPECT_TRUE(child.IsCreated());  // only the parent's next update acts
    mRoot.Update();
    EXPECT_FALSE(child.IsCreated());
    EXPECT_EQ(Count("child.destroy"), 1u);

    child.SetShowRequest(true);
    mRoot.Update();
    EXPECT_TRUE(child.IsCreated());
    // A second create entry shows that the widget went through OnCreate again and was not merely
    // made visible.
    EXPECT_EQ(Count("child.create"), 2u);
}

TEST_F(KitTest, DestroyingAPanelKeepsNoEntriesOfItsChildren) {
    cProbePanel child(&mLog, "child");
    Add(&child, 20, 20);
    ASSERT_TRUE(mRoot.Create());
    EXPECT_TRUE(mRoot.AddTextLabel(0, 0, 10, 10, -1, 1, 1, 0, kOpaqueWhite, 0, 0, 0, 0, true));
    // The probe and the text label are the two entries. Destroying the root drops both, while the
    // probe object lives on as a local variable and only loses its created state.
    EXPECT_EQ(mRoot.ChildCount(), 2);
    mRoot.Destroy();
    EXPECT_EQ(mRoot.ChildCount(), 0);
    EXPECT_FALSE(child.IsCreated());
}

TEST_F(KitTest, RectanglesMarkTheWholeAreaClearAFrameOrDrawNothing) {
    // Mode 1 changes the whole area, mode 2 only its border, mode 3 nothing. In mode 2 the inner
    // pixels (3, 3) and (4, 3) therefore keep the background.
    const struct {
        int32_t mode;
        std::vector<std::pair<int, int>> changed;  // pixels of the 4 x 3 rectangle at (2, 2)
        std::vector<std::pair<int, int>> kept;
    } kCases[] = {
        {1, {{2, 2}, {3, 3}, {5, 4}}, {{1, 2}, {6, 2}, {2, 5}}},
        {2, {{2, 2}, {5, 2}, {2, 4}, {5, 4}, {3, 2}, {2, 3}}, {{3, 3}, {4, 3}, {6, 2}}},
        {3, {}, {{2, 2}, {3, 3}, {5, 4}}},
    };
    cProbePanel child(&mLog, "child");
    Add(&child, 100, 100);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        sMemImage& screen = mHost.Mem(mHost.Screen());
        std::fill(screen.argb.begin(), screen.argb.end(), 0xFFFFFFFFu);
        // Offsets count from the child's corner at (10, 10), so -8 gives 2. The 4 x 3 rectangle
        // then covers x from 2 to 5 and y from 2 to 4.
        child.DrawRectAt(c.mode, 0x12345678, -8, -8, 4, 3);
        for (auto [x, y] : c.changed) EXPECT_NE(screen.At(x, y), 0xFFFFFFFFu) << x << "," << y;
        for (auto [x, y] : c.kept) EXPECT_EQ(screen.At(x, y), 0xFFFFFFFFu) << x << "," << y;
    }
}

// The marked rectangle keeps what it covers readable: a light caption on a dark face stays a
// caption (every colour turned over, so each contrast stays), and the marking reaches no further
// than the screen.
TEST_F(KitTest, AMarkedRectangleKeepsItsContentsReadable) {
    cProbePanel child(&mLog, "child");
    Add(&child, 100, 100);
    sMemImage& screen = mHost.Mem(mHost.Screen());
    const uint32_t kFace = 0xFF1E263Au, kInk = 0xFFECF0FAu;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            screen.argb[size_t(y) * size_t(screen.w) + size_t(x)] = (x + y) % 3 == 0 ? kInk : kFace;
    const std::vector<uint32_t> before = screen.argb;
    child.DrawRectAt(1, 0, -10, -10, 6, 4);  // the child is at (10, 10)
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const uint32_t was = before[size_t(y) * size_t(screen.w) + size_t(x)];
            // The exclusive-or turns over the three colour bytes and leaves alpha alone: the face
            // 0xFF1E263A becomes 0xFFE1D9C5. Pixels outside the 6 x 4 area must be exactly as
            // before.
            EXPECT_EQ(screen.At(x, y), x < 6 && y < 4 ? (was ^ 0x00FFFFFFu) : was);
        }
    }
    // Partly off the screen: only the part on it is marked (here turned back).
    child.DrawRectAt(1, 0, -12, -12, 4, 4);
    // This rectangle starts at (-2, -2) and ends at 1, so (1, 1) is turned over a second time and
    // gets its first colour back. (2, 2) lies outside it and keeps the marking from the first
    // call.
    EXPECT_EQ(screen.At(1, 1), before[size_t(screen.w) + 1]);
    EXPECT_EQ(screen.At(2, 2), before[size_t(2) * size_t(screen.w) + 2] ^ 0x00FFFFFFu);
}

}  // namespace
