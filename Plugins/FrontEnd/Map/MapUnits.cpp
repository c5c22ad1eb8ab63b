// The map view's units: spotting on the two-second tick, the icon records and extraction circles
// built from it, and the overlay that draws them with their tinted images.
#include <cmath>
#include <cstring>
#include <vector>

#include "Include/PluginAnswer.h"
#include "Include/InterfaceIds.h"
#include "Include/cIMap.h"
#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Include/Units.h"
#include "Include/sMapInfo.h"
#include "Platform/Clock.h"
#include "Plugins/FrontEnd/Map/MapMath.h"
#include "Plugins/FrontEnd/Map/MapView.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

constexpr uint32_t kOutOfPlayStates = 0x10060;  // destroyed, ended or out of play
constexpr int32_t kSlots = 10;
// Lies outside the slots 0 to 9, so it cannot be mistaken for one.
constexpr int32_t kNoSlot = 255;
// Together the 20 frames that MapHeadingFrame can return, laid out row by row.
constexpr int32_t kStripColumns = 5, kStripRows = 4;
constexpr int32_t kKindFixed = 0, kKindRotating = 1;
constexpr int32_t kDefaultIconSize = 32;

sColour Host(const sColor& colour) {
    return ToHostColour(colour);
}

// Only the occupant library's occupants carry the spotting fields.
cOccupant* Spotted(cIOccupant* occupant) {
    return dynamic_cast<cOccupant*>(occupant);
}

bool IsTopLevel(cIOccupant* occupant) {
    // An occupant that is its own parent. Those that hang on another one get neither spotting nor
    // an icon of their own.
    return occupant->GetParentID() == occupant->GetNetID();
}

std::string Text(const char* field, size_t bytes) {
    // strnlen stops at the end of the field, so a name that fills it without a terminator is taken
    // whole and nothing behind it is read.
    return std::string(field, strnlen(field, bytes));
}

bool HasGraphic(const std::string& text) {
    return text.find_first_not_of(' ') != std::string::npos;
}

// The icon a unit of this kind gets when its type names none.
void DefaultIcon(cIOccupant* occupant, cOccupantData* data, sIconRequest* request) {
    // Kind and size are preset for the moving units and the branches change only what differs. The
    // first interface that answers decides, so the order of the tests counts.
    request->defaultKind = kKindRotating;
    request->defaultSize = 32;
    if (Answers(occupant, IID_AircraftOccupant)) {
        request->defaultSize = 64;
        request->defaultFile = kDefaultIconFiles[0].name;
    } else if (Answers(occupant, IID_ShipOccupant)) {
        request->defaultFile = kDefaultIconFiles[1].name;
    } else if (Answers(occupant, IID_GroundOccupant) && data->IsType("VEHICLE")) {
        request->defaultFile = kDefaultIconFiles[2].name;
    } else {
        request->defaultKind = kKindFixed;
        request->defaultSize = kDefaultIconSize;
        request->defaultFile.clear();
    }
}

}  // namespace

// ---- Spotting ----

bool cMapView::SpotUnits() {
    // Works in two passes: the first refreshes the viewer's own side and sorts the units into
    // observers and targets, the second tests each target against the observers. One pass would
    // not do, since an observer may come later in the list than a target it sees.
    cRoster* roster = cRoster::Instance();
    if (!roster || !cModeFlags::Instance()) return false;
    bool running = false;
    HasRunningGame(&running);
    // Without a running game nothing is updated, and this counts as success.
    if (!running) return true;
    std::vector<int32_t> ids;
    if (!roster->ListWorldOccupants(&ids)) return false;

    struct sObserver {
        sVector position;
        float range;
    };
    std::vector<sObserver> observers;
    std::vector<cOccupant*> targets;
    for (int32_t id : ids) {
        cIOccupant* occupant = nullptr;
        if (!roster->FindWorldOccupant(id, &occupant) || !IsTopLevel(occupant)) continue;
        cOccupant* unit = Spotted(occupant);
        if (!unit) continue;
        bool own = false;
        roster->IsOnLocalSide(id, &own);
        if (!own) {
            targets.push_back(unit);
            continue;
        }
        // Units of the viewer's side count as seen without any range test, even when they have no
        // observer range themselves.
        unit->mSeenNow = unit->mEverSeen = true;
        if (const sVector* seen = occupant->GetLastSeenPosition()) unit->mMapPosition = *seen;
        if (const sAspect* seen = occupant->GetLastSeenRotation()) unit->mMapRotation = *seen;
        const cOccupantData* data = occupant->GetOccupantData();
        const sVector* at = occupant->GetPosition();
        // IsInObserverRange squares the range and so loses its sign; a negative one has to be kept
        // out here.
        if (data && at && data->mObserverRange > 0)
            observers.push_back({*at, data->mObserverRange});
    }
    for (cOccupant* target : targets) {
        // A destroyed unit keeps what was last known of it.
        if ((target->GetStates() & kOutOfPlayStates) != 0) continue;
        const sVector* at = target->GetPosition();
        bool seen = false;
        for (const sObserver& observer : observers) {
            // seen can become true only with a position at hand, and the copy from *at further
            // down relies on that.
            if (at && IsInObserverRange(observer.range, observer.position, *at)) {
                seen = true;
                break;
            }
        }
        // When sight is lost only mSeenNow falls. mEverSeen, position and rotation stay, so the
        // icon remains where the unit was last seen.
        target->mSeenNow = seen;
        if (!seen) continue;
        target->mEverSeen = true;
        target->mMapPosition = *at;
        if (const sAspect* rotation = target->GetRotation()) target->mMapRotation = *rotation;
    }
    return true;
}

// ---- Icons and circles ----

bool cMapView::ClearIcons() {
    mIcons.clear();
    return true;
}

bool cMapView::ClearCircles() {
    mCircles.clear();
    // Has to fall together with the map: AddCircle uses the count as its next key, so the keys run
    // 0, 1, 2 from here.
    mCircleCount = 0;
    return true;
}

bool cMapView::AddCircle(float x, float y, float z, float radius) {
    mCircles[mCircleCount++] = {x, y, z, radius};
    return true;
}

bool cMapView::ResolveIcon(const sIconRequest& request, sMapIcon* icon) const {
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    bool found = false;
    int32_t index = -1;
    if (!catalog || !catalog->FindType(request.folder, request.typeName, &found, &index) || !found)
        return false;
    bool axis = false, allied = false, aircraft = false, radar = false;
    catalog->IsOnSide(index, 1, &axis);
    catalog->IsOnSide(index, 0, &allied);
    // Side 1 is tested first, so a type listed on both sides counts as 1; -1 stands for neither.
    const int32_t side = axis ? 1 : allied ? 0 : -1;
    std::string fixed, rotating;
    int32_t size = 0, range = 0;
    catalog->GetFixedIcon(index, &fixed);
    catalog->GetRotatingIcon(index, &rotating);
    catalog->GetIconSize(index, &size);
    if (size == 0) size = kDefaultIconSize;
    catalog->GetObserverRange(index, &range);
    catalog->IsType(index, "AIRCRAFT", &aircraft);
    catalog->IsType(index, "USRADARTOWER", &radar);

    // A fixed icon goes before a rotating one, and the request's defaults apply only when both say
    // DEFAULT. A blank name is not DEFAULT: it is chosen here and then refused by HasGraphic,
    // which leaves the unit without an icon.
    if (fixed != "DEFAULT") {
        icon->kind = kKindFixed;
        icon->size = size;
        icon->imageFile = fixed;
    } else if (rotating != "DEFAULT") {
        icon->kind = kKindRotating;
        icon->size = size;
        icon->imageFile = rotating;
    } else {
        icon->kind = request.defaultKind;
        icon->size = request.defaultSize;
        icon->imageFile = request.defaultFile;
    }
    if (!HasGraphic(icon->imageFile)) return false;
    icon->observerRange = float(range);
    icon->aircraft = aircraft;
    // The ring is kept for radar types on the viewer's own side.
    icon->radar = radar && side == mSide;
    return true;
}

bool cMapView::AddIcon(const sIconRequest& request) {
    sMapIcon icon;
    // The icon is built in a local first, so a refused request leaves mIcons as it was.
    if (!ResolveIcon(request, &icon)) return false;
    icon.friendly = request.friendly;
    icon.flightSlot = request.flightSlot;
    icon.destroyed = request.destroyed;
    icon.valid = true;
    icon.seen = request.seen;
    icon.heading = request.heading;
    icon.mapX = request.x;
    icon.mapY = request.y;
    icon.mapZ = request.z;
    icon.label = request.label;
    mIcons[request.occupantId] = icon;
    return true;
}

bool cMapView::RebuildIcons() {
    // Turns what SpotUnits left in the units into icon records; run before it, this would show the
    // state of the previous tick. The early returns all come before ClearIcons, so a failure or a
    // stopped game leaves the old icons standing.
    cRoster* roster = cRoster::Instance();
    if (!roster) return false;
    bool running = false;
    HasRunningGame(&running);
    if (!running) return true;

    // The occupants the viewer's flight flies, by slot. Two players without an occupant both
    // give id 0: the icons of the last tick stay until one of them has its own.
    std::map<int32_t, int32_t> slotOf;
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        bool found = false;
        int32_t player = 0, occupantId = 0;
        if (!roster->FindPlayerBySlot(mSide, slot, &found, &player)) return false;
        if (!found) continue;
        if (!roster->GetPlayerOccupantId(player, &occupantId)) return false;
        if (!slotOf.emplace(occupantId, slot).second) return true;
    }

    std::vector<int32_t> ids;
    if (!roster->ListWorldOccupants(&ids)) return false;
    ClearIcons();
    for (int32_t id : ids) {
        cIOccupant* occupant = nullptr;
        if (!roster->FindWorldOccupant(id, &occupant) || !IsTopLevel(occupant)) continue;
        cOccupant* unit = Spotted(occupant);
        cOccupantData* data = occupant->GetOccupantData();
        // A unit of the other side gets its first icon only after it has been spotted once.
        if (!unit || !unit->mEverSeen || !data) continue;
        sIconRequest request;
        request.occupantId = id;
        DefaultIcon(occupant, data, &request);
        request.folder = Text(data->mFolder, sizeof data->mFolder);
        request.typeName = Text(data->mTypeName, sizeof data->mTypeName);
        request.seen = unit->mSeenNow;
        request.heading = MapHeadingDegrees(unit->mMapRotation.heading);
        // From world units to metres, the unit that the icons and the circles share.
        request.x = float(unit->mMapPosition.x) / kWuPerMetre;
        request.y = float(unit->mMapPosition.y) / kWuPerMetre;
        request.z = float(unit->mMapPosition.z) / kWuPerMetre;
        request.label = Text(data->mName, sizeof data->mName);
        const auto slot = slotOf.find(id);
        request.flightSlot = slot == slotOf.end() ? kNoSlot : slot->second;
        request.destroyed = (occupant->GetStates() & kOutOfPlayStates) != 0;
        roster->IsOnLocalSide(id, &request.friendly);
        // A refused icon drops this unit alone, and the loop goes on with the next.
        AddIcon(request);
    }

    ClearCircles();
    cISimHost* host = GetHost();
    cIMap* map = host ? host->GetMap() : nullptr;
    const sMapInfo* info = map ? map->GetMapInfo() : nullptr;
    // The old circles are already cleared, so a viewer on neither side ends up with none.
    if (info && (mSide == 0 || mSide == 1)) {
        const bool allied = mSide == 0;
        const int32_t count = allied ? info->alliedExtractionCount : info->axisExtractionCount;
        for (int32_t i = 0; i < count && i < kMapExtractionPoints; ++i) {
            const sVector& p =
                allied ? info->alliedExtractionPositions[i] : info->axisExtractionPositions[i];
            const float radius =
                allied ? info->alliedExtractionRadii[i] : info->axisExtractionRadii[i];
            // Only the position is converted; the radius is passed on as it stands. The height can
            // be 0 because DrawCircleMark uses x and z alone.
            AddCircle(float(p.x) / kWuPerMetre, 0, float(p.z) / kWuPerMetre, radius);
        }
    }
    return true;
}

// ---- Drawing ----

bool cMapView::IconColour(const sMapIcon& icon, sColor* colour) const {
    // Icons that are not friendly tell present from past: black while the unit is in sight, red
    // when only its last known place is shown.
    if (!icon.friendly) {
        *colour = icon.seen ? kOpaqueBlack : kOpaqueRed;
        return true;
    }
    *colour = kOpaqueWhite;
    cRoster* roster = cRoster::Instance();
    // White stays for friendly units outside the viewer's flight and when there is no roster.
    if (icon.flightSlot != kNoSlot && roster) roster->GetPlayerColor(icon.flightSlot, colour);
    return true;
}

bool cMapView::DrawOverlay() {
    cISimHost* host = GetHost();
    if (!host) return false;
    const int32_t x0 = mPicture.ScreenX(), y0 = mPicture.ScreenY();
    host->SetViewport(x0, x0 + mPicture.W(), y0, y0 + mPicture.H());
    // The order makes the layers: shadows fall on the other units' icons but stay under the
    // aircraft. The selected icon is drawn a second time, so that only the circles can cover it.
    for (const auto& [id, icon] : mIcons)
        if (!icon.aircraft) DrawIcon(id, icon);
    for (const auto& [id, icon] : mIcons)
        if (icon.aircraft && !icon.destroyed) DrawShadow(icon);
    for (const auto& [id, icon] : mIcons)
        if (icon.aircraft) DrawIcon(id, icon);
    if (mHasSelection) {
        // The selection keeps an id, not a pointer, because RebuildIcons replaces the records; the
        // selected unit may have no icon any more.
        const auto selected = mIcons.find(mSelectedId);
        if (selected != mIcons.end()) DrawIcon(selected->first, selected->second);
    }
    for (const auto& [key, circle] : mCircles) DrawCircleMark(circle);
    // The viewport stays set on the host, so without this step later drawing through it would
    // still be held to the picture's rectangle.
    host->SetViewport(0, host->GetScreenWidth() - 1, 0, host->GetScreenHeight() - 1);
    return true;
}

bool cMapView::DrawIcon(int32_t occupantId, const sMapIcon& icon) {
    cISimHost* host = GetHost();
    sColor colour;
    IconColour(icon, &colour);
    int32_t x = 0, y = 0;
    if (!host || !WorldToScreen(true, icon.mapX, icon.mapZ, &x, &y)) return false;
    if (icon.radar) {
        int32_t full = 0;
        WorldLengthToView(icon.observerRange, &full);
        // With a full radius of 200 pixels and the clock at 2250 ms, the ring has radius 150 and
        // brightness 0.75, a grey of 191. It is drawn before the image and so lies under it.
        const float r = RadarRingRadius(clock_ms(), float(full));
        const float b = RadarRingBrightness(r, float(full));
        const sColor ring = {255, uint8_t(255 * b), uint8_t(255 * b), uint8_t(255 * b)};
        host->DrawCircle(x, y, int32_t(r), Host(ring));
    }
    DrawIconImage(icon.imageFile, icon.destroyed ? kTintOutline : kTintKeyed, colour, icon.kind,
                  icon.size, icon.heading, x, y);
    if (mHasSelection && occupantId == mSelectedId) {
        // Half the icon plus a gap of two pixels: size 32 puts the frame 18 pixels from the
        // centre.
        const int32_t e = icon.size / 2 + 2;
        const sColour c = Host(colour);
        host->DrawLine(x - e, y - e, x + e, y - e, c);
        host->DrawLine(x + e, y - e, x + e, y + e, c);
        host->DrawLine(x + e, y + e, x - e, y + e, c);
        host->DrawLine(x - e, y + e, x - e, y - e, c);
        int32_t w = 0, h = 0;
        host->GetTextSize(icon.label.c_str(), &w, &h);
        host->DrawText(icon.label.c_str(), x - w / 2, y - e - 8, c);
    }
    return true;
}

bool cMapView::DrawShadow(const sMapIcon& icon) {
    int32_t x = 0, y = 0;
    if (!icon.aircraft || !WorldToScreen(true, icon.mapX, icon.mapZ, &x, &y)) return false;
    // mapY is the height, while mapX and mapZ give the place on the map.
    const int32_t offset = MapShadowOffset(icon.mapY);
    return DrawIconImage(icon.imageFile, kTintDithered, kOpaqueBlack, icon.kind, icon.size,
                         icon.heading, x + offset, y + offset);
}

bool cMapView::DrawIconImage(const std::string& file, int32_t style, const sColor& colour,
                             int32_t kind, int32_t size, int32_t heading, int32_t x, int32_t y) {
    // The tint is painted into the cached pixels, so style and colour belong to the key: a shadow
    // and its aircraft are two entries of the same file. Kind and size are not part of it; those
    // of the first request are kept and used below.
    const sIconImageKey key{"", file, style, colour};
    auto entry = mImageCache.find(key);
    if (entry == mImageCache.end()) {
        // The entry is stored before the image is loaded. If loading fails it stays with a null
        // image, and the file is not tried again on every frame.
        entry = mImageCache.emplace(key, sIconImage{kind, size, nullptr}).first;
        auto image = std::make_unique<cSurface>();
        image->SetColourKeyed(true);
        const bool strip = kind == kKindRotating;
        std::vector<sColor> pixels;
        int32_t w = 0, h = 0;
        if (size > 0 &&
            image->Load(strip ? size * kStripColumns : size, strip ? size * kStripRows : size, "",
                        file.c_str()) &&
            image->ReadImage(&pixels, &w, &h)) {
            TintMapIcon(&pixels, w, h, style, colour);
            image->WriteImage(pixels, w, h);
            entry->second.image = std::move(image);
        }
    }
    const sIconImage& cached = entry->second;
    if (!cached.image) return false;
    int32_t column = 0, row = 0;
    if (cached.kind == kKindRotating) {
        const int32_t frame = MapHeadingFrame(heading);
        // Frame 13 is column 3 of row 2.
        column = frame % kStripColumns;
        row = frame / kStripColumns;
    }
    cSurface screen;
    if (!screen.AttachToScreen()) return false;
    const int32_t s = cached.size;
    // Half the size is taken off so that the icon's middle, not its corner, lies on the map point.
    return screen.BlitRect(*cached.image, column * s, row * s, s, s, x - s / 2, y - s / 2);
}

bool cMapView::DrawCircleMark(const sMapCircle& circle) {
    cISimHost* host = GetHost();
    int32_t x = 0, y = 0, radius = 0;
    if (!host || !WorldToScreen(true, circle.x, circle.z, &x, &y) ||
        !WorldLengthToView(circle.radius, &radius))
        return false;
    host->DrawCircle(x, y, radius, Host(kOpaqueYellow));
    return true;
}

bool cMapView::ClearImageCache() {
    // This also forgets failed loads, so those files are tried again at the next draw.
    mImageCache.clear();
    mPicture.Destroy();
    return true;
}
