// The map view's panel life, its image (zoom, scroll, the resampled window) and selection. Units,
// spotting and the overlay are in MapUnits.cpp.
#include "Plugins/FrontEnd/Map/MapView.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

#include "Include/cIMap.h"
#include "Include/cISimHost.h"
#include "Include/sMapInfo.h"
#include "Platform/Clock.h"
#include "Plugins/FrontEnd/Map/MapMath.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/OptionsStore.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Platform/VirtualKeys.h"

namespace {

constexpr int32_t kLeftMouse = 1;
constexpr int32_t kKeyLeft = VK_LEFT, kKeyUp = VK_UP, kKeyRight = VK_RIGHT, kKeyDown = VK_DOWN;
constexpr int32_t kKeyPadMultiply = VK_MULTIPLY, kKeyPadPlus = VK_ADD, kKeyPadMinus = VK_SUBTRACT;
constexpr uint32_t kTickMs = 2000;

// The scenario the view shows: the map in play's, else the one the game options name.
bool CurrentScenario(std::string* name) {
    // Cleared first, so a failed lookup leaves the name empty. The map's name wins without a test
    // for emptiness, while the options' name counts only when it is not empty.
    name->clear();
    cISimHost* host = GetHost();
    cIMap* map = host ? host->GetMap() : nullptr;
    if (const sMapInfo* info = map ? map->GetMapInfo() : nullptr) {
        // The length is capped at the array's size, so a name that fills the array without a
        // terminating zero is still read within bounds.
        name->assign(info->mapName, strnlen(info->mapName, sizeof info->mapName));
        return true;
    }
    cGameOptionsStore* options = cGameOptionsStore::Instance();
    return options && options->GetMapName(name) && !name->empty();
}

// The second value of the test is the Ctrl state wanted. It lets one key serve two regions: the
// pad's plus zooms in by steps without Ctrl and jumps to the key zoom with it.
cInputRegion KeyRegion(int32_t key, bool ctrl) {
    cInputRegion region;
    region.keyCode = key;
    region.keyTests[kCtrl] = {true, ctrl};
    return region;
}

}  // namespace

// The cache is a std::map on this key, so each field that changes the picture must take part. Two
// keys that differ only in colour are two entries.
bool operator<(const sIconImageKey& p, const sIconImageKey& q) {
    return std::tie(p.folder, p.file, p.style, p.colour) <
           std::tie(q.folder, q.file, q.style, q.colour);
}

// Clear runs in the body because the buttons and hot spots handed to AddSubPanel are members,
// which still exist here and are destroyed right after it.
cMapView::~cMapView() {
    ClearImageCache();
    mIcons.clear();
    mCircles.clear();
    Clear();
}

// ---- Transforms ----

bool cMapView::GetWorldWidth(float* widthM) const {
    if (widthM) *widthM = 0;
    cISimHost* host = GetHost();
    cIMap* map = host ? host->GetMap() : nullptr;
    const sMapInfo* info = map ? map->GetMapInfo() : nullptr;
    if (!info) return false;
    // The map's width is scaled by 1000 to give metres, the unit the other transforms take.
    const float width = info->width * 1000.0f;
    // WorldToMap divides by this width, so a zero, negative or non-finite one is refused here and
    // the transforms that depend on it fail with zeroed results.
    if (!std::isfinite(width) || width <= 0) return false;
    if (widthM) *widthM = width;
    return true;
}

// Scales by the world's width alone, for lengths along either axis: half the world's width gives
// half of kKneeMapSide.
bool cMapView::WorldToMap(float lengthM, float* mapLength) const {
    if (mapLength) *mapLength = 0;
    float width = 0;
    if (!GetWorldWidth(&width)) return false;
    if (mapLength) *mapLength = lengthM / width * float(kKneeMapSide);
    return true;
}

bool cMapView::WorldToMapPoint(bool clamp, float x, float z, float* mapX, float* mapY) const {
    float mx = 0, mz = 0;
    if (mapX) *mapX = 0;
    if (mapY) *mapY = 0;
    if (!WorldToMap(x, &mx) || !WorldToMap(z, &mz)) return false;
    // World z grows upwards on the map while image rows grow downwards, so z is flipped: z = 0
    // lands on the bottom edge and a z equal to the world's width on row 0.
    float my = float(kKneeMapSide) - mz;
    // Clamping holds a place outside the world at the map's edge. It does not hold it inside the
    // zoomed window, so the view position can still lie outside the picture.
    if (clamp) {
        mx = std::fmin(std::fmax(mx, 0.0f), float(kKneeMapSide));
        my = std::fmin(std::fmax(my, 0.0f), float(kKneeMapSide));
    }
    if (mapX) *mapX = mx;
    if (mapY) *mapY = my;
    return true;
}

int32_t cMapView::GetViewSize() const {
    return MapViewSize(mPictureRect.w, mPictureRect.h);
}

int32_t cMapView::MapToView(float mapLength) const {
    return MapToViewLength(GetViewSize(), mWindowSize, mapLength);
}

bool cMapView::WorldToView(bool clamp, float x, float z, int32_t* vx, int32_t* vy) const {
    float mx = 0, my = 0;
    if (vx) *vx = 0;
    if (vy) *vy = 0;
    if (!WorldToMapPoint(clamp, x, z, &mx, &my)) return false;
    // The window's centre sits in the middle of the view, so the distance from it is scaled to
    // view pixels first and half the view is added after.
    const int32_t half = GetViewSize() / 2;
    if (vx) *vx = MapToView(mx - mCentreX) + half;
    if (vy) *vy = MapToView(my - mCentreY) + half;
    return true;
}

// The picture is centred in the square view, so half the difference of the sizes is taken off:
// with a view of 300 and a picture 200 wide, view x 150 becomes picture x 100.
bool cMapView::WorldToPicture(bool clamp, float x, float z, int32_t* px, int32_t* py) const {
    int32_t vx = 0, vy = 0;
    const bool ok = WorldToView(clamp, x, z, &vx, &vy);
    const int32_t v = GetViewSize();
    if (px) *px = ok ? vx - (v - mPictureRect.w) / 2 : 0;
    if (py) *py = ok ? vy - (v - mPictureRect.h) / 2 : 0;
    return ok;
}

bool cMapView::WorldToScreen(bool clamp, float x, float z, int32_t* sx, int32_t* sy) const {
    int32_t px = 0, py = 0;
    const bool ok = WorldToPicture(clamp, x, z, &px, &py);
    if (sx) *sx = ok ? px + mPicture.ScreenX() : 0;
    if (sy) *sy = ok ? py + mPicture.ScreenY() : 0;
    return ok;
}

// For lengths such as a radius: only the scale applies, with no centre, flip or margin.
bool cMapView::WorldLengthToView(float lengthM, int32_t* viewLength) const {
    float mapLength = 0;
    if (viewLength) *viewLength = 0;
    if (!WorldToMap(lengthM, &mapLength)) return false;
    if (viewLength) *viewLength = MapToView(mapLength);
    return true;
}

// ---- Creation ----

bool cMapView::OnCreate() {
    if (!cPanel::OnCreate()) return false;
    // The derived class supplies the layout, and its picture rectangle must be known before
    // RebuildImage, which sizes the view by it.
    sMapViewStyle style;
    if (!GetStyle(&style)) return false;

    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    std::string name, folder, kneeMap;
    bool found = false;
    int32_t index = -1;
    if (!catalog || !CurrentScenario(&name) || !catalog->FindByName(name, &found, &index) || !found)
        return false;
    catalog->GetFolder(index, &folder);
    catalog->GetKneeMap(index, &kneeMap);
    if (!mMapImage.Load(kKneeMapSide, kKneeMapSide, folder.c_str(), kneeMap.c_str())) return false;

    // Zoom in is made first, from the style's second button: it takes its key before zoom out.
    static constexpr eMapButton kOrder[kMapButtons] = {kMapZoomIn, kMapZoomOut, kMapLeft,
                                                       kMapRight,  kMapUp,      kMapDown};
    // Indexed by eMapButton value and not by the creation order above: kMapZoomOut is 0 and so
    // takes the pad's minus, kMapZoomIn is 1 and takes the plus.
    static constexpr int32_t kKeys[kMapButtons] = {kKeyPadMinus, kKeyPadPlus, kKeyLeft,
                                                   kKeyRight,    kKeyUp,      kKeyDown};
    for (eMapButton which : kOrder) {
        const sMapButtonSpec& look = style.buttons[which];
        cClickButton& button = mButtons[which];
        PlaceChild(&button, look.rect.x, look.rect.y, look.rect.w, look.rect.h);
        if (!button.LoadImages(look.folder0.c_str(), look.file0.c_str(), look.folder1.c_str(),
                               look.file1.c_str(), look.folder2.c_str(), look.file2.c_str()))
            return false;
        button.SetState(1);
        mRepeats[which].Reset();
        cInputRegion& region = button.Region();
        region.keyCode = kKeys[which];
        // Ctrl must be up here, as the pad's plus and minus with Ctrl belong to the zoom and reset
        // hot spots below.
        region.keyTests[kCtrl] = {true, false};
        if (!AddSubPanel(&button)) return false;
    }

    mPictureRect = style.picture;
    const sRect& r = mPictureRect;
    // The picture gets both its place in the panel and its place on the screen. It is not added as
    // a child: OnPaint paints it itself, so that it can be left out while no game runs and the
    // overlay can follow it.
    mPicture.SetGeometry(r.x, r.y, r.w, r.h, mScreenX + r.x, mScreenY + r.y);
    mPicture.SetShowRequest(true);
    if (!mPicture.Create() || !mPicture.Update()) return false;

    cInputRegion click;
    click.mouseCode = kLeftMouse;
    click.mouseTests[kCtrl] = {true, false};
    const struct {
        cHotSpotPanel* spot;
        cInputRegion region;
    } kSpots[] = {{&mMapHotSpot, click},
                  {&mZoom50HotSpot, KeyRegion(kKeyPadPlus, true)},
                  {&mResetHotSpot, KeyRegion(kKeyPadMinus, true)},
                  {&mCentreHotSpot, KeyRegion(kKeyPadMultiply, false)},
                  {&mFollowHotSpot, KeyRegion(kKeyPadMultiply, true)}};
    // The five hot spots share the picture's rectangle and are told apart by their regions: one
    // answers the left mouse button, the others a key with a fixed Ctrl state.
    for (const auto& entry : kSpots) {
        PlaceChild(entry.spot, r.x, r.y, r.w, r.h);
        entry.spot->SetRegion(entry.region);
        if (!AddSubPanel(entry.spot)) return false;
    }

    // Clearing the smooth flag makes RebuildImage resample the whole window instead of moving
    // bands of an image from before. Zoom, centre, follow and selection are not reset, so a
    // re-created view opens where it was left.
    mZooming = false;
    mImageSmooth = false;
    if (!RebuildImage()) return false;
    mJustCreated = true;
    return true;
}

bool cMapView::OnDestroy() {
    cPanel::OnDestroy();
    ClearImageCache();
    return true;
}

// ---- The image ----

bool cMapView::RebuildImage() {
    const int32_t pw = mPictureRect.w, ph = mPictureRect.h;
    const int32_t v = GetViewSize();
    if (pw < 1 || ph < 1) return false;
    // Callers may set any zoom, such as the 0 of the reset key, and rely on the limit here. The
    // order matters: the window size follows from the limited zoom, and the centre is corrected
    // for that window size.
    mZoom = LimitMapZoom(mZoom, pw, ph);
    mWindowSize = MapWindowSize(v, mZoom);
    const int32_t s = mWindowSize;
    mCentreX = CorrectMapCentre(mCentreX, s);
    mCentreY = CorrectMapCentre(mCentreY, s);

    // The window and a border of a pixel or two, black where it lies outside the map.
    const int32_t q = (s + 2) / 2;
    // For a window of 100 and a centre of 192.4, q is 51 and the crop covers map columns 141 to
    // 243. Columns 142 to 242 are the s + 1 that get scaled, with one more on each side as the
    // border.
    const sRect crop{int32_t(mCentreX) - q, int32_t(mCentreY) - q, s + 3, s + 3};
    cSurface cropImage;
    if (!cropImage.Load(crop.w, crop.h, "", "")) return false;
    bool overlaps = false;
    sRect part;
    sRect::Intersect({0, 0, kKneeMapSide, kKneeMapSide}, crop, &overlaps, &part);
    // The difference to the crop's corner places the part: if the crop starts at map column -10,
    // map column 0 goes to crop column 10.
    if (overlaps)
        cropImage.BlitRect(mMapImage, part.x, part.y, part.w, part.h, part.x - crop.x,
                           part.y - crop.y);

    // The view image holds one map pixel more than the window, which leaves room to shift it by
    // the fraction of the centre at the end.
    const int32_t d = MapToView(float(s + 1));
    if (d < 1) return false;
    // Taken before the flag is changed below. Old pixels can be reused only if they were resampled
    // smoothly and at this same size, as another size means another scale.
    const bool wasSmooth = mImageSmooth && mViewImage.Handle() && mViewImageWidth == d;
    // A held zoom button changes the scale pass after pass, so a plain stretch does for now. The
    // cleared flag makes OnPaint build the smooth image once the zoom ends.
    if (mZooming) {
        if (!mViewImage.Load(d, d, "", "")) return false;
        mViewImage.StretchBlit(cropImage, 1, 1, s + 1, s + 1, 0, 0, d, d);
        mImageSmooth = false;
    } else {
        mImageSmooth = true;
        // Whole map pixels are compared because the crop starts on one. A move from 192.4 to 192.9
        // gives 0, so nothing is resampled and only the final offset changes.
        const int32_t dx = int32_t(mCentreX) - int32_t(mSmoothCentreX);
        const int32_t dy = int32_t(mCentreY) - int32_t(mSmoothCentreY);
        // A jump of a window or more would ask for columns outside the crop: build it whole.
        const bool whole =
            !wasSmooth || mZoom != mSmoothZoom || std::abs(dx) >= s || std::abs(dy) >= s;
        if (!(whole ? ResampleWhole(d, &cropImage) : MoveBands(d, &cropImage))) return false;
        mSmoothCentreX = mCentreX;
        mSmoothCentreY = mCentreY;
        mSmoothZoom = mZoom;
    }
    mViewImageWidth = mViewImageHeight = d;

    // The sub-pixel part of the centre is an offset into the view image, not a resample.
    const double fx = mCentreX - std::trunc(mCentreX), fy = mCentreY - std::trunc(mCentreY);
    // The second term is the same margin that WorldToPicture takes off, which keeps icons and
    // image aligned.
    const int32_t x = int32_t(fx * d / (s + 1) + double((v - pw) / 2));
    const int32_t y = int32_t(fy * d / (s + 1) + double((v - ph) / 2));
    return mPicture.CopySurfaceRect(mViewImage, x, y, pw, ph, 0, 0);
}

bool cMapView::ResampleWhole(int32_t viewSide, cSurface* crop) {
    const int32_t s = mWindowSize;
    if (!mViewImage.Load(viewSide, viewSide, "", "")) return false;
    // Crop column and row 0 are the border, so the source starts at 1 and spans s + 1 pixels.
    return mViewImage.ResampleFrom(*crop, 1, 1, s + 1, s + 1, 0, 0, viewSide, viewSide, 1);
}

// The centre moved at the same zoom by less than a window: the part of the old image that stays
// in view is moved, and only the uncovered bands are resampled from the crop.
bool cMapView::MoveBands(int32_t viewSide, cSurface* cropImage) {
    cSurface& crop = *cropImage;
    const int32_t s = mWindowSize, d = viewSide;
    const int32_t dx = int32_t(mCentreX) - int32_t(mSmoothCentreX);
    const int32_t dy = int32_t(mCentreY) - int32_t(mSmoothCentreY);
    const int32_t px = MapToView(float(dx)), py = MapToView(float(dy));
    // Take d = 404, s = 100 and four view pixels to a map pixel. A move right by 10 gives px = 40:
    // columns 40 to 403 are kept and go to 0. A move left by 10 gives px = -40: columns 0 to 363
    // are kept and go to 40.
    const int32_t sx = dx < 1 ? 0 : px, tx = dx < 1 ? -px : 0, w = dx < 1 ? d + px : d - px;
    const int32_t sy = dy < 1 ? 0 : py, ty = dy < 1 ? -py : 0, h = dy < 1 ? d + py : d - py;
    if (w > 0 && h > 0) {
        // The kept part goes through a surface of its own, because its old and new places in the
        // view image can overlap.
        cSurface kept;
        if (!kept.Load(w, h, "", "")) return false;
        kept.BlitRect(mViewImage, sx, sy, w, h, 0, 0);
        mViewImage.BlitRect(kept, 0, 0, w, h, tx, ty);
    }
    // In the example above, a move right fills view columns 364 to 403 from crop columns 92 to
    // 101, the last ten of the window. A move left fills columns 0 to 39 from crop columns 1 to
    // 10.
    if (px != 0) {
        if (dx < 1)
            mViewImage.ResampleFrom(crop, 1, 1, -dx, s + 1, 0, 0, -px, d, 1);
        else
            mViewImage.ResampleFrom(crop, s + 2 - dx, 1, dx, s + 1, d - px, 0, px, d, 1);
    }
    // Both kinds of band run the full length of the image, so after a diagonal move the corner
    // where they meet is covered too.
    if (py != 0) {
        if (dy < 1)
            mViewImage.ResampleFrom(crop, 1, 1, s + 1, -dy, 0, 0, d, -py, 1);
        else
            mViewImage.ResampleFrom(crop, 1, s + 2 - dy, s + 1, dy, 0, d - py, d, py, 1);
    }
    return true;
}

// ---- The frame ----

bool cMapView::IsTick() {
    const uint32_t now = clock_ms();
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x00000100 is
    // 512 ms. The first call is a tick whatever the clock says.
    if (mSpotTimeSet && (now - mLastSpotTime) < kTickMs) return false;
    mSpotTimeSet = true;
    mLastSpotTime = now;
    return true;
}

bool cMapView::Scroll(eMapButton which) {
    const int32_t step = MapScrollStep(mZoom);
    // Scrolling by hand ends following, or the next OnPaint would pull the window back to the
    // selected unit.
    mFollow = false;
    switch (which) {
        case kMapLeft:
            mCentreX = ScrollMapCentre(mCentreX, step, -1);
            break;
        case kMapRight:
            mCentreX = ScrollMapCentre(mCentreX, step, 1);
            break;
        case kMapUp:
            mCentreY = ScrollMapCentre(mCentreY, step, -1);
            break;
        default:
            mCentreY = ScrollMapCentre(mCentreY, step, 1);
            break;
    }
    return RebuildImage();
}

bool cMapView::OnProcess() {
    cPanel::OnProcess();
    mJustCreated = false;
    // Asked once and kept, since IsTick restarts its interval when it says yes: a second call in
    // this pass would say no, and the icons below would not be rebuilt.
    const bool tick = IsTick();
    if (tick && !SpotUnits()) return false;

    // The buttons step by the clock, not by the frame: the same at any frame rate.
    const uint32_t now = clock_ms();
    int32_t steps[kMapButtons] = {};
    for (int32_t which = 0; which < kMapButtons; ++which)
        steps[which] = mRepeats[which].Steps(&mButtons[which], now);
    // While a zoom button is held the image stays rough, also in passes without a step.
    mZooming = mRepeats[kMapZoomIn].IsHeld() || mRepeats[kMapZoomOut].IsHeld() ||
               steps[kMapZoomIn] != 0 || steps[kMapZoomOut] != 0;
    for (const auto& [which, factor] :
         {std::pair{kMapZoomIn, 1 + kMapZoomStep}, std::pair{kMapZoomOut, 1 - kMapZoomStep}}) {
        if (steps[which] == 0) continue;
        // The steps are multiplied up and the image is rebuilt once for them. In and out are not
        // exact inverses: with a step of 0.1, one of each leaves 0.99 of the zoom.
        for (int32_t i = 0; i < steps[which]; ++i) mZoom *= factor;
        if (!RebuildImage()) return false;
    }
    for (eMapButton which : {kMapLeft, kMapRight, kMapUp, kMapDown}) {
        for (int32_t i = 0; i < steps[which]; ++i) {
            if (!Scroll(which)) return false;
        }
    }
    // Drops a selection whose icon is gone before the clicks and keys below act on it.
    ValidateSelection();

    if (mMapHotSpot.ClickCount() != 0) {
        mMapHotSpot.ResetClickCount();
        SelectAt(mMapHotSpot.LastClickX(), mMapHotSpot.LastClickY());
        mFollow = false;
    }
    if (mZoom50HotSpot.ClickCount() != 0) {
        mZoom50HotSpot.ResetClickCount();
        mZoom = kMapKeyZoom;
        if (!RebuildImage()) return false;
    }
    if (mResetHotSpot.ClickCount() != 0) {
        mResetHotSpot.ResetClickCount();
        // Zero is not a zoom to draw with; RebuildImage limits it before use.
        mZoom = 0;
        mCentreX = mCentreY = kCentre;
        mFollow = false;
        if (!RebuildImage()) return false;
    }
    if (mCentreHotSpot.ClickCount() != 0) {
        mCentreHotSpot.ResetClickCount();
        mZoom = kMapKeyZoom;
        CentreOnSelection();
    }
    if (mFollowHotSpot.ClickCount() != 0) {
        mFollowHotSpot.ResetClickCount();
        // Nothing is rebuilt here. While a game runs, OnPaint centres on the selected unit's icon
        // and rebuilds the image at the new zoom.
        mFollow = !mFollow;
        if (mFollow) mZoom = kMapKeyZoom;
    }
    if (tick && !RebuildIcons()) return false;
    return true;
}

bool cMapView::OnPaint() {
    cPanel::OnPaint();
    bool running = false;
    HasRunningGame(&running);
    if (running && mFollow) CentreOnSelection();
    // Reached after a zoom button is let go: the last image was only stretched, so it is replaced
    // by a smooth one, once, as that sets the flag.
    if (!mImageSmooth && !mZooming) RebuildImage();
    if (running) {
        mPicture.Paint();
        DrawOverlay();
    }
    return true;
}

// ---- Selection ----

bool cMapView::SelectAt(int32_t x, int32_t y) {
    // The old selection goes first, so a click that hits no icon deselects. The flag also tells
    // the loop whether mBestDistance holds a value from this search yet.
    mHasSelection = false;
    mSelectedId = 0;
    mSelectedByClick = false;
    for (const auto& [id, icon] : mIcons) {
        if (!icon.valid) continue;
        int32_t px = 0, py = 0;
        if (!WorldToPicture(true, icon.mapX, icon.mapZ, &px, &py)) continue;
        const int32_t d = MapPickDistance(px - x, py - y);
        // A negative distance rules the icon out. Ties keep the earlier icon, the one with the
        // lower id: distances 9, 4, 4 select the second.
        if (d < 0 || (mHasSelection && d >= mBestDistance)) continue;
        mHasSelection = true;
        mSelectedId = id;
        mBestDistance = d;
        mSelectedByClick = true;
    }
    return true;
}

bool cMapView::SelectUnit(bool hasSelection, int32_t occupantId) {
    mHasSelection = hasSelection;
    mSelectedId = occupantId;
    // Marks the choice as the owner's and not the player's; the mission map reads this flag to
    // tell a click on the map from its own calls.
    mSelectedByClick = false;
    return true;
}

// Having nothing to centre on counts as success, so false means that the image could not be
// rebuilt.
bool cMapView::CentreOnSelection() {
    if (!mHasSelection) return true;
    const auto found = mIcons.find(mSelectedId);
    if (found == mIcons.end()) return true;
    float mx = 0, my = 0;
    if (!WorldToMapPoint(true, found->second.mapX, found->second.mapZ, &mx, &my)) return true;
    mCentreX = mx;
    mCentreY = my;
    return RebuildImage();
}

bool cMapView::ValidateSelection() {
    if (mHasSelection && !mIcons.count(mSelectedId)) {
        // mSelectedId keeps its old value, so it means something only while mHasSelection is set.
        mHasSelection = false;
        mSelectedByClick = false;
    }
    return true;
}
