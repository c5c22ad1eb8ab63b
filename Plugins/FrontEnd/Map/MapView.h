#pragma once
// The tactical map: the current scenario's knee map in a square window the player zooms and
// scrolls, with the running game's units drawn on it as icons. Own units always show; an enemy
// shows once an own observer has spotted it, and stays where it was last seen. Radar rings
// round own radar towers, the side's extraction points as circles, the selected unit boxed and
// named, and a follow mode that keeps the window on it.
//
// Generic: a look derived from it places the picture and the six buttons (GetStyle). The owner
// sets the side, places the view and adds it; the mission map reads and sets the selection.
// Spotting and icons run on a two-second tick of the front end's clock.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Include/Geometry.h"
#include "Include/sRect.h"
#include "Plugins/FrontEnd/Kit/HoldRepeat.h"
#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Kit/HotSpotPanel.h"
#include "Plugins/FrontEnd/Kit/PushButton.h"

// The rotating icons of units whose type names none (aircraft, ships, vehicles): strips of 5 x 4
// frames, 64 pixels a frame for aircraft and 32 for the others.
inline constexpr sDataFile kDefaultIconFiles[] = {
    {"", "MapIconRotatingAircraftLarge.tga", 320, 256},
    {"", "MapIconRotatingShip.tga", 160, 128},
    {"", "MapIconRotatingTank.tga", 160, 128},
};

// One button of the view: its rectangle and its pressed, normal and disabled images (folder and
// file each; an empty file shows no image in that state, an empty folder is the front end's).
struct sMapButtonSpec {
    sRect rect;
    std::string folder0, file0, folder1, file1, folder2, file2;
};

enum eMapButton : int32_t {
    kMapZoomOut = 0,
    kMapZoomIn,
    kMapLeft,
    kMapRight,
    kMapUp,
    kMapDown,
    kMapButtons
};

// The pressed looks of the view's buttons on the flight map and the briefing's map tab, in
// eMapButton order.
inline constexpr sDataFile kMapButtonPressedFiles[kMapButtons] = {
    {"", "MapMinusButtonOn.pcx", 32, 20}, {"", "MapPlusButtonOn.pcx", 32, 20},
    {"", "MapLeftButtonOn.pcx", 32, 20},  {"", "MapRightButtonOn.pcx", 32, 20},
    {"", "MapUpButtonOn.pcx", 32, 20},    {"", "MapDownButtonOn.pcx", 32, 20},
};

struct sMapViewStyle {
    sRect picture;
    sMapButtonSpec buttons[kMapButtons];  // in eMapButton order
};

// One shown unit.
struct sMapIcon {
    bool friendly = false;
    int32_t kind = 0;  // 0 fixed image, 1 rotating strip
    int32_t size = 32;
    std::string imageFile;
    float observerRange = 0;
    bool aircraft = false;
    int32_t flightSlot = 255;  // of the viewer's side; 255 none
    bool destroyed = false;
    bool valid = false;
    bool radar = false;                  // an own radar tower
    bool seen = false;                   // spotted in the last pass
    int32_t heading = 0;                 // degrees
    float mapX = 0, mapY = 0, mapZ = 0;  // last spotted place, metres (y the altitude)
    std::string label;
};

struct sIconImageKey {
    std::string folder;
    std::string file;
    int32_t style = 0;
    sColor colour;
};
bool operator<(const sIconImageKey& p, const sIconImageKey& q);

struct sIconImage {
    int32_t kind = 0;
    int32_t size = 0;
    std::unique_ptr<cSurface> image;  // none when it could not be loaded
};

struct sMapCircle {
    float x = 0, y = 0, z = 0, radius = 0;  // metres
};

// What AddIcon takes: the occupant's place, type and the default image for its kind.
struct sIconRequest {
    int32_t occupantId = 0;
    std::string folder, typeName;
    int32_t defaultKind = 0;
    int32_t defaultSize = 32;
    std::string defaultFile;
    bool seen = false;
    int32_t heading = 0;
    float x = 0, y = 0, z = 0;
    std::string label;
    int32_t flightSlot = 255;
    bool destroyed = false;
    bool friendly = false;
};

class cMapView : public cPanel {
  public:
    cMapView() = default;
    ~cMapView() override;

    bool OnCreate() override;
    bool OnPaint() override;
    bool OnDestroy() override;
    bool OnProcess() override;
    virtual bool GetStyle(sMapViewStyle* style) = 0;

    // Picks the icon nearest to a point of the picture (pixels from its top-left corner).
    bool SelectAt(int32_t x, int32_t y);
    bool SelectUnit(bool hasSelection, int32_t occupantId);
    bool CentreOnSelection();
    bool ValidateSelection();

    // Transforms; those from world values fail without a map in play.
    bool GetWorldWidth(float* widthM) const;
    bool WorldToMap(float lengthM, float* mapLength) const;
    bool WorldToMapPoint(bool clamp, float x, float z, float* mapX, float* mapY) const;
    int32_t MapToView(float mapLength) const;
    int32_t GetViewSize() const;
    bool WorldToView(bool clamp, float x, float z, int32_t* vx, int32_t* vy) const;
    bool WorldToPicture(bool clamp, float x, float z, int32_t* px, int32_t* py) const;
    bool WorldToScreen(bool clamp, float x, float z, int32_t* sx, int32_t* sy) const;
    bool WorldLengthToView(float lengthM, int32_t* viewLength) const;

    bool ClearIcons();
    bool AddIcon(const sIconRequest& request);
    bool ClearCircles();
    bool AddCircle(float x, float y, float z, float radius);
    bool ClearImageCache();

    bool RebuildImage();
    bool SpotUnits();
    bool RebuildIcons();
    bool DrawOverlay();

    // The owner's and the container's access.
    void SetSide(int32_t side) { mSide = side; }
    int32_t Side() const { return mSide; }
    bool HasSelection() const { return mHasSelection; }
    int32_t SelectedId() const { return mSelectedId; }
    bool SelectedByClick() const { return mSelectedByClick; }
    void ClearSelectedByClick() { mSelectedByClick = false; }

    float Zoom() const { return mZoom; }
    float CentreX() const { return mCentreX; }
    float CentreY() const { return mCentreY; }
    int32_t WindowSize() const { return mWindowSize; }
    bool IsFollowing() const { return mFollow; }
    bool IsImageSmooth() const { return mImageSmooth; }
    const std::map<int32_t, sMapIcon>& Icons() const { return mIcons; }
    const std::map<int32_t, sMapCircle>& Circles() const { return mCircles; }
    cSurface& ViewImage() { return mViewImage; }
    cSurface& MapImage() { return mMapImage; }
    cPicture& Picture() { return mPicture; }
    cClickButton& Button(eMapButton which) { return mButtons[which]; }
    cHotSpotPanel& MapHotSpot() { return mMapHotSpot; }

  protected:
    bool ResolveIcon(const sIconRequest& request, sMapIcon* icon) const;
    bool DrawIcon(int32_t occupantId, const sMapIcon& icon);
    bool DrawShadow(const sMapIcon& icon);
    bool DrawIconImage(const std::string& file, int32_t style, const sColor& colour, int32_t kind,
                       int32_t size, int32_t heading, int32_t x, int32_t y);
    bool DrawCircleMark(const sMapCircle& circle);
    bool IconColour(const sMapIcon& icon, sColor* colour) const;
    bool Scroll(eMapButton which);
    bool MoveBands(int32_t viewSide, cSurface* crop);
    bool ResampleWhole(int32_t viewSide, cSurface* crop);
    bool IsTick();

    bool mJustCreated = false;
    cSurface mMapImage;
    cSurface mViewImage;
    int32_t mViewImageWidth = 0, mViewImageHeight = 0;
    bool mImageSmooth = false;
    float mSmoothCentreX = 0, mSmoothCentreY = 0, mSmoothZoom = 0;
    bool mZooming = false;
    cPicture mPicture;
    sRect mPictureRect;
    float mCentreX = kCentre, mCentreY = kCentre;
    int32_t mWindowSize = 0;
    float mZoom = 0;
    cClickButton mButtons[kMapButtons];
    cHoldRepeat mRepeats[kMapButtons];
    cHotSpotPanel mMapHotSpot;
    cHotSpotPanel mZoom50HotSpot, mResetHotSpot, mCentreHotSpot, mFollowHotSpot;
    bool mFollow = false;
    bool mHasSelection = false;
    int32_t mSelectedId = 0;
    int32_t mBestDistance = 0;
    bool mSelectedByClick = false;
    int32_t mSide = -1;
    std::map<sIconImageKey, sIconImage> mImageCache;
    std::map<int32_t, sMapIcon> mIcons;
    int32_t mCircleCount = 0;
    std::map<int32_t, sMapCircle> mCircles;
    uint32_t mLastSpotTime = 0;
    bool mSpotTimeSet = false;

  private:
    static constexpr float kCentre = 192.0f;
};
