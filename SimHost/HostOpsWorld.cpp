// Host operations: sky, sun, fog and terrain; view elements, shapes, lights, shadows and shape
// animation; the world module's values.
#include <algorithm>
#include <cstring>
#include <string>

#include "Include/cIOccupant.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Platform/NoCase.h"
#include "Platform/Paths.h"
#include "SimHost/SimHost.h"
#include "Source/Core/engine_lock.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/view.h"
#include "Source/World/anim.h"
#include "Source/World/flare.h"
#include "Source/World/ground.h"
#include "Source/World/horizon.h"
#include "Source/World/light.h"
#include "Source/World/shadow.h"
#include "Source/World/shape.h"
#include "Source/World/sky.h"
#include "Source/World/terrain.h"
#include "Source/World/world_class.h"

namespace {

constexpr float kStandOnRadiusM = 2.0f;  // an occupant this near carries what stands on it
constexpr int32_t kMaxHalvings = 31;     // a 32-bit value is 0 or -1 after this many

bool HasSeparator(const char* name) {
    return std::strpbrk(name, "\\/") != nullptr;
}

}  // namespace

// ---- Terrain heights -------------------------------------------------------------------------

int32_t SimHost::FastGetTerrainHeight(int32_t x, int32_t z) {
    ProfileBegin("SimHost::FastGetTerrainHeight()");
    int32_t height = terrain_cell_height(x, z);
    ProfileEnd("SimHost::FastGetTerrainHeight()");
    return height;
}

int32_t SimHost::GetTerrainHeight(int32_t x, int32_t z, uint32_t skipId) {
    ProfileBegin("SimHost::GetTerrainHeight()");
    int32_t height = mWorldRoutines.terrainHeightAt(x, z);
    cIWorldService* service = GetWorldService();
    // Beyond the loaded terrain the answer stays "no height", which callers test for: a height
    // added to it would read as a plain (and wrong) number.
    cIWorld* world =
        skipId && service && height != kTerrainNoHeight ? service->GetWorld() : nullptr;
    if (world) {
        const sVector at{x, height, z};
        uint32_t count = 0;
        uint32_t* ids = world->FindInRadius(&count, &at, kStandOnRadiusM);
        for (uint32_t i = 0; ids && i < count; ++i) {
            if (ids[i] == skipId) continue;
            cIOccupant* occupant = world->FindOccupant(ids[i]);
            if (!occupant) continue;
            height += int32_t(double(occupant->GetHeight(&at)) * 1024.0 + 0.5);
            break;
        }
        if (ids) world->FreeOccupantList(ids);
    }
    ProfileEnd("SimHost::GetTerrainHeight()");
    return height;
}

// ---- Sun -------------------------------------------------------------------------------------

void SimHost::SetupSun(int32_t size, int32_t distance, const char* name) {
    if (name && std::strcmp(name, "NOTLIT") == 0) {
        mWorldRoutines.setSunUnlit(true);
    } else if (name && std::strcmp(name, "LIT") == 0) {
        mWorldRoutines.setSunUnlit(false);
    } else {
        mWorldRoutines.createSun(size, distance, name);
    }
}

// ---- Shapes and their folders ----------------------------------------------------------------

// The name's folder part, below the working folder. Names come from plug-ins' data files, so
// one that would climb out of the working folder is refused.
sFolder* SimHost::OwnFolderOf(const char* name, std::string* fileName) {
    if (!paths_confined(name)) return nullptr;
    sPathsSplit split = paths_split(name);
    if (split.folder.size() < 2 || split.name.empty()) return nullptr;
    const std::string folder = split.folder.substr(0, split.folder.size() - 1);
    *fileName = split.name;
    auto known = mOwnFolders.find(folder);
    if (known != mOwnFolders.end()) return known->second;
    // A linked folder must not lead out of the working folder either (one that is not there
    // cannot be opened anyway).
    const std::filesystem::path found = paths_resolve(folder);
    if (!found.empty() && !paths_inside({}, found)) return nullptr;
    sFolder* opened = mWorldRoutines.openWorkingSubfolder(folder.c_str());
    if (opened) mOwnFolders.emplace(folder, opened);
    return opened;
}

sFolder* SimHost::ShapesFolder() {
    if (!mShapesFolder) mShapesFolder = mWorldRoutines.openWorkingSubfolder("SHAPES");
    return mShapesFolder;
}

sShape_def* SimHost::LoadShape(sFolder* folder, const char* name, int32_t flags) {
    if (!name || !name[0]) return nullptr;
    // The aircraft factory tries its types' shapes when the menus first ask for them, which
    // may be on the load thread while frames draw the shape cache.
    ENGINE_LOCKED();
    if (name[0] == '.' && HasSeparator(name)) {
        std::string file;
        sFolder* own = OwnFolderOf(name, &file);
        if (!own) return nullptr;
        mWorldRoutines.useShapeFolder(own);
        return mWorldRoutines.loadShapeFile(own, file.c_str(), flags);
    }
    sShape_def* shape = mWorldRoutines.loadShapeFile(folder, name, flags);
    sFolder* shapes = shape ? nullptr : ShapesFolder();
    if (shapes) shape = mWorldRoutines.loadShapeFile(shapes, name, flags);
    // Every shape asked for is named in a type's file: one found in neither folder is missing
    // from the data, and its occupant goes on undrawn.
    // A file that is there but did not load was named by the loader, with what is wrong with it.
    // A name that stands there unusable (a loop of links, a folder) was named by the opening.
    auto holds = [name](sFolder* where) {
        sFile* file = where ? sfopen(where, name, "rb") : nullptr;
        if (file) sfclose(file);
        return file != nullptr || (where && !fileio_last_refusal().empty());
    };
    if (!shape && (shapes || folder) && !nocase_equal(name, "nil") && !holds(folder) &&
        !holds(shapes))
        mWorldRoutines.reportMissingShape(shapes ? shapes : folder, name);
    return shape;
}

sAnim_node* SimHost::LoadShapeAnimation(sFolder* folder, const char* name, sShape_def* shape) {
    if (!name || !name[0]) return nullptr;
    if (name[0] == '.' && HasSeparator(name)) {
        std::string file;
        sFolder* own = OwnFolderOf(name, &file);
        return own ? mWorldRoutines.loadAnimationFile(own, file.c_str(), shape) : nullptr;
    }
    sAnim_node* animation = mWorldRoutines.loadAnimationFile(folder, name, shape);
    if (!animation) {
        if (sFolder* shapes = ShapesFolder())
            animation = mWorldRoutines.loadAnimationFile(shapes, name, shape);
    }
    return animation;
}

int32_t SimHost::ScaleShift(int32_t value, int32_t limit) {
    // Below a negative limit halving never gets: the count stops where the value cannot change.
    int32_t halvings = 0;
    while (value > limit && halvings < kMaxHalvings) {
        value >>= 1;
        ++halvings;
    }
    return halvings;
}

// ---- Sun light, fog and point lights ---------------------------------------------------------

void SimHost::SetSunColour(sColour colour) {
    light_set_colour(colour);
}

// Fog is always set up as either kind, so the driver picks the fog it has; the caller's kind
// is not used.
void SimHost::SetFog(int32_t, sColour colour, int32_t start, int32_t end, int32_t minimum) {
    light_set_fog(3, colour, start, end, minimum);
}

// The colour word only: the driver hears of it at the next SetFog.
void SimHost::SetFogColour(sColour colour) {
    light_set_fog_colour(colour);
}

int32_t SimHost::AddLight(const sVector* position, sColour colour, int32_t rangeShift,
                          const sVector* direction) {
    return position ? light_add_point(position, colour, rangeShift, direction) : 0;
}

void SimHost::MoveLight(int32_t id, const sVector* position) {
    if (position) light_move_point(id, position);
}

void SimHost::RemoveLight(int32_t id) {
    light_remove_point(id);
}

// ---- View elements ---------------------------------------------------------------------------
// An element keeps the caller's matrix and the engine tidies it in place each time it is
// given, so the caller's record is the one handed on.

int32_t SimHost::MoveElement(sView_element* element, const sVector* position,
                             const sMatrix* matrix) {
    if (element && !position) return 0;
    return view_move_element(element, position, const_cast<sMatrix*>(matrix));
}

void SimHost::RemoveElement(sView_element* element) {
    view_remove_element(element);
}

// Every element is drawn through its routine and sorted by its position: without either
// there is no element to make.
sView_element* SimHost::AddCallbackElement(element_draw_fn routine, const sVector* position,
                                           const sMatrix* matrix, int32_t radius, int32_t userValue,
                                           int32_t shift) {
    if (!routine || !position) return nullptr;
    // The shift is used as a shift count throughout the view: held as the depth shift is.
    return view_add_callback(routine, position, const_cast<sMatrix*>(matrix), radius, userValue,
                             std::clamp(shift, 0, 31));
}

sList_node* SimHost::SplitGroupElement(sView_element* element, int32_t twoSided) {
    return view_split_group(element, twoSided);
}

sList_node* SimHost::SplitShapeElement(sView_element* element, int32_t twoSided) {
    return view_split_shape(element, twoSided);
}

void SimHost::SmoothElementNormals(sView_element* element) {
    view_smooth_normals(element);
}

void SimHost::RefreshElement(sView_element* element) {
    view_refresh_element(element);
}

// ---- Terrain, sky, sun, lens flare, shapes, shadows, animation and the world module ----------

int32_t SimHost::TerrainHeightAt(int32_t x, int32_t z) {
    return terrain_height(x, z);
}
void SimHost::CreateSun(int32_t size, int32_t distance, const char* name) {
    sky_create_sun(size, distance, name);
}
void SimHost::SetSunUnlit(bool unlit) {
    sky_set_sun_unlit(unlit ? 1 : 0);
}
// The shape folder is the given one only for this load (the texture list lies beside the
// shape); a file in neither form gives null, so the caller can try the next folder.
// A shape's texture images lie beside it, as its texture list does. An occupant can do
// without its shape: a damaged file is named and gives null rather than ending the flight.
sShape_def* SimHost::LoadShapeFile(sFolder* folder, const char* name, int32_t) {
    if (!folder || !name) return nullptr;
    sFolder* previous = shape_set_dir(folder);
    sFolder* previousTextures = shape_set_texture_dir(folder);
    sShape_def* shape = shape_get_or_report(name);
    shape_set_texture_dir(previousTextures);
    shape_set_dir(previous);
    return shape;
}
// The shape folder is the given one only for this load, as for shapes.
sAnim_node* SimHost::LoadAnimationFile(sFolder* folder, const char* name, sShape_def* shape) {
    if (!folder || !name || !shape) return nullptr;
    sFolder* previous = shape_set_dir(folder);
    sAnim_node* animation = anim_load(shape, name);
    shape_set_dir(previous);
    return animation;
}

void SimHost::SetLensFlare(int32_t kind, int32_t count) {
    flare_setup(kind, count);
}
void SimHost::EnableLensFlare(bool on) {
    SetPostRenderCallback(on ? flare_draw : nullptr);
}
sView_element* SimHost::CreateSky(int32_t base, int32_t top, int32_t cellSize, int32_t cells,
                                  int32_t repeat, const char* texture, int32_t driftX,
                                  int32_t driftZ) {
    return sky_create(base, top, cellSize, cells, repeat, texture, driftX, driftZ);
}
void SimHost::SetSkyTexture(const char* name) {
    sky_set_texture(name);
}
void SimHost::SetSkyAbove(int32_t height, int32_t growthShift, const char* name, bool on) {
    sky_set_skyabove(height, growthShift, name, on ? 1 : 0);
}
void SimHost::SetSkyColour(sColour colour, int32_t fogStart, int32_t fogEnd, int32_t fogMinimum,
                           bool on) {
    sky_set_lighting(colour, fogStart, fogEnd, fogMinimum, on ? 1 : 0);
    horizon_set_sky_colour(colour);
}
void SimHost::SetSunDirection(int32_t pitch, int32_t heading) {
    sky_set_sun_direction(pitch, heading);
}
void SimHost::SetTerrainColour(sColour colour) {
    horizon_set_ground_colour(colour);
}
void SimHost::SetHorizonColour(sColour colour) {
    horizon_set_horizon_colour(colour);
}
bool SimHost::ShowSky(bool on) {
    return sky_show(on ? 1 : 0) != 0;
}
void SimHost::ApplyHorizonColours(int32_t) {
    horizon_apply_colours();
}
void SimHost::SetupTerrain() {
    terrain_setup();
}
void SimHost::FreeSun() {
    sky_free_sun(1);
}
sFolder* SimHost::SetGroundShapeFolder(sFolder* folder) {
    return terrain_set_shape_dir(folder);
}
sFolder* SimHost::SetTextureFolder(sFolder* folder) {
    return terrain_set_texture_dir(folder);
}
sFolder* SimHost::SetTerrainFolder(sFolder* folder) {
    return terrain_set_dir(folder);
}
void SimHost::SetupGround(const sVector* position) {
    ground_setup(position);
}
void SimHost::UpdateSkyBackground(const sVector*) {
    horizon_background();
}
void SimHost::UpdateTerrain(const sVector* position) {
    terrain_update(position);
    flare_set_viewpoint(position);
}
void SimHost::UpdateSky(const sVector* position) {
    sky_update(position);
}
void SimHost::UpdateSun(const sVector* position) {
    sky_update_sun(position);
}
int32_t SimHost::GetTerrainInfo(int32_t x, int32_t z, int32_t flag, sVector* normal) {
    ProfileBegin("SimHost::GetTerrainInfo()");
    const int32_t height = terrain_height_finest(x, z, flag != 0, normal);
    ProfileEnd("SimHost::GetTerrainInfo()");
    return height;
}
int32_t SimHost::GetGroundTextureId(int32_t x, int32_t z) {
    return terrain_ground_id(x, z);
}
void SimHost::FreeTerrain() {
    terrain_tidyup();
}
void SimHost::FreeSky(bool removeElements) {
    sky_free(removeElements ? 1 : 0);
}
bool SimHost::SetTerrainDetail(int32_t ring0, int32_t ring1, int32_t ring2, int32_t ring3,
                               bool rebuildNow) {
    return terrain_set_detail(ring0, ring1, ring2, ring3, rebuildNow);
}
int32_t SimHost::GetTerrainTileSize() {
    return terrain_tile_size();
}

int32_t SimHost::GetWorldValue() {
    return world_value();
}
void SimHost::SetWorldValue(int32_t value) {
    world_set_value(value);
}
int32_t SimHost::RandomPercent() {
    return world_random_percent();
}

// The element keeps the caller's matrix to follow the object's turns; the engine only reads it.
sView_element* SimHost::PlaceShape(sShape_def* shape, const sVector* position,
                                   const sMatrix* matrix, sView_element* current) {
    return shape_select_lod(shape, position, const_cast<sMatrix*>(matrix), current);
}
sView_element* SimHost::AddSortedShape(sShape_def* shape, const sVector* position,
                                       const sMatrix* matrix, int32_t userValue,
                                       int32_t ownPoints) {
    if (!shape || !position) return nullptr;
    return view_add_sorted_shape(&shape->part, position, const_cast<sMatrix*>(matrix), userValue,
                                 ownPoints);
}
void SimHost::FreeShape(sShape_def* shape) {
    shadow_forget(shape);
    shape_free(shape);
}
sFolder* SimHost::SetShapeFolder(sFolder* folder) {
    return shape_set_dir(folder);
}
sFolder* SimHost::SetShapeTextureFolder(sFolder* folder) {
    return shape_set_texture_dir(folder);
}
sView_element* SimHost::PlaceAnimatedShape(sShape_def* shape, const sVector* position,
                                           const sMatrix* matrix, sView_element* current) {
    return shape_select_lod_animated(shape, position, const_cast<sMatrix*>(matrix), current);
}
void SimHost::FreeShapeAnimation(sAnim_node* animation) {
    anim_free(animation);
}
void SimHost::ApplyShapeAnimation(sAnim_node* animation, sView_element* element) {
    anim_apply(animation, element);
}
void SimHost::SetAnimationFrame(sAnim_node* animation, int32_t frame) {
    anim_evaluate(animation, frame);
}
void SimHost::SetAnimationTime(sAnim_node* animation, int32_t time) {
    anim_set_time(animation, time);
}
int32_t SimHost::GetAnimationLength(sAnim_node* animation) {
    return anim_length(animation);
}
sList_node* SimHost::MakeAnimationParts(sAnim_node* animation, sList_node* list) {
    return anim_make_parts(animation, list);
}
sShape_def* SimHost::CreateShadow(int32_t halfSize, int32_t surfaceSize) {
    return shadow_create(halfSize, surfaceSize);
}
int32_t SimHost::RenderShadow(sShape_def* shadow, sView_element* element, const sColour* colour,
                              int32_t scaleShift, int32_t clear) {
    return shadow_render(shadow, element, colour, scaleShift, clear);
}
