/*
 * Keeps the occupants of the world by id, files them by place, and answers searches by radius and
 * by segment. MoveOccupant enters an id both in the coarse grid of cells and in the near index;
 * the searches draw ids from one of these, and those that test distances resolve them through
 * FindOccupant first. Removal comes in stages: RemoveOccupant empties the table entry and lays the
 * object in the graveyard, and UpdateInRadius later erases the empty entries and releases what has
 * rested long enough. A flag shared by RemoveOccupant and ClearWorld turns nested calls into
 * no-ops. Returned id lists belong to the caller and go back through FreeOccupantList.
 */
#include "Plugins/WorldRegistry/World.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Include/OccupantStates.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Platform/Clock.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

constexpr uint32_t kRestBeforeReleaseMs = 1000;
// Caps the ids a sphere search hands out; the counting of occupants touched goes on past it.
constexpr uint32_t kSphereBufferIds = 100;
constexpr uint32_t kWuPerMetre = 1024;

// Metres to world units, truncated toward zero, held inside 32 bits so hostile radii (huge,
// infinite, NaN) cannot overflow the conversion.
int64_t MetresToWu(float metres, float add) {
    double wu = double(metres) * kWuPerMetre + add;
    // NaN is caught before the clamp, which would let it through to an undefined conversion.
    if (std::isnan(wu)) return 0;
    wu = std::clamp(wu, -2147483648.0, 2147483647.0);
    return int64_t(wu);
}

}  // namespace

// The cell size in metres and the cells per side must be powers of two, and cellsPerSide not 0,
// because shifts take the place of divisions. A world of 524288 m with 64 cells a side has cells
// of 8192 m: the cell shift is 10 (1024 units to the metre) + 13 = 23, and the row shift is 6.
cWorld::cWorld(cISimHost* host, uint32_t worldSizeM, uint32_t cellsPerSide)
    : mHost(host),
      mWorldSizeM(worldSizeM),
      mCellSizeM(worldSizeM / cellsPerSide),
      mCellsPerSide(cellsPerSide),
      mCellCount(cellsPerSide * cellsPerSide),
      mCellShift(10 + uint32_t(std::countr_zero(worldSizeM / cellsPerSide))),
      mRowShift(uint32_t(std::countr_zero(cellsPerSide))),
      mCells(size_t(cellsPerSide) * cellsPerSide) {
    mOwner = host;
}

cWorld::~cWorld() {
    ClearWorld();
}

int32_t cWorld::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_Occupant, IID_Plugin});
}

cINetworker* cWorld::Networker() {
    // Asked for on first use and then kept; while the host has none to give, each call asks again.
    if (!mNetworker && mHost) mNetworker = mHost->GetNetworker();
    return mNetworker;
}

// The grid reaches one world size to either side of the origin on each axis, folded onto its
// cells: a map centred on the origin files whole, as one with the origin at a corner does, and a
// cell coordinate in 0..side-1 keeps its own cell. -1 beyond that: off the grid, unfiled.
int64_t cWorld::FoldAxis(int64_t cellCoordinate) const {
    // With 64 cells a side, 5 stays 5, -1 becomes 63, -64 becomes 0, and both 64 and -65 give -1.
    // Cells 63 and -1 therefore share one list.
    const int64_t side = mCellsPerSide;
    if (cellCoordinate >= 0 && cellCoordinate < side) return cellCoordinate;
    if (cellCoordinate < 0 && cellCoordinate >= -side) return cellCoordinate + side;
    return -1;
}

// The cell coordinates of a scan, kept on the grid; a run as wide as the grid is the whole axis
// once, in ascending order, so no cell is listed twice.
cWorld::sAxisRun cWorld::AxisRun(int64_t first, int64_t last) const {
    const int64_t side = mCellsPerSide;
    // With 64 cells a side, -3..2 stays as it is and folds onto 61..63 and 0..2, while -40..40 is
    // 81 long and becomes 0..63. A run wholly off the grid, such as 70..72, turns into 70..63,
    // which the callers' loops take as empty.
    first = std::max(first, -side);
    last = std::min(last, side - 1);
    if (last - first + 1 >= side) return {0, side - 1};
    return {first, last};
}

// Each axis on its own: a position past an edge is off the grid, never filed in a cell of
// another row.
int32_t cWorld::CellOf(const sVector& position) const {
    // The right shift rounds down, so -1 lies in cell -1 and not in cell 0.
    const int64_t column = FoldAxis(position.x >> mCellShift);
    const int64_t row = FoldAxis(position.z >> mCellShift);
    if (column < 0 || row < 0) return -1;
    return int32_t((row << mRowShift) + column);
}

void cWorld::Unfile(uint32_t netId) {
    mNear.Unfile(netId);
    auto filed = mCellIndex.find(netId);
    if (filed == mCellIndex.end()) return;
    const sFiling filing = filed->second;
    mCellIndex.erase(filed);
    sCell& cell = mCells[filing.cell];
    // The entry is only marked dead: erasing it would shift the entries behind it and spoil the
    // slots that mCellIndex keeps for them.
    cell.entries[filing.slot].live = false;
    --cell.live;
    // Closed once the gaps outnumber the ids: each closing is paid for by the removals that
    // made its gaps.
    const size_t gaps = cell.entries.size() - cell.live;
    if (cell.live == 0) {
        cell.entries.clear();
        cell.ordered = true;
    } else if (gaps > cell.live && gaps >= 16) {
        TidyCell(filing.cell);
    }
}

void cWorld::FileInCell(uint32_t netId, uint32_t cellNumber) {
    sCell& cell = mCells[cellNumber];
    // Only the flag falls here; the sorting waits until the cell is next visited or tidied, so a
    // run of filings costs one sort.
    if (!cell.entries.empty() && cell.entries.back().id > netId) cell.ordered = false;
    mCellIndex[netId] = {cellNumber, uint32_t(cell.entries.size())};
    cell.entries.push_back({netId, true});
    ++cell.live;
}

void cWorld::TidyCell(uint32_t cellNumber) {
    sCell& cell = mCells[cellNumber];
    std::erase_if(cell.entries, [](const sCellEntry& entry) { return !entry.live; });
    if (!cell.ordered) {
        std::sort(cell.entries.begin(), cell.entries.end(),
                  [](const sCellEntry& a, const sCellEntry& b) { return a.id < b.id; });
        cell.ordered = true;
    }
    // Dropping gaps and sorting both move entries, so the slots are rewritten last, from the final
    // order.
    for (uint32_t slot = 0; slot < cell.entries.size(); ++slot)
        mCellIndex[cell.entries[slot].id].slot = slot;
}

template <class tVisit>
void cWorld::VisitCell(uint32_t cellNumber, tVisit visit) {
    // The visitor must not file or unfile anyone, since that could change the list being walked.
    if (!mCells[cellNumber].ordered) TidyCell(cellNumber);
    for (const sCellEntry& entry : mCells[cellNumber].entries)
        if (entry.live) visit(entry.id);
}

void cWorld::FileNear(uint32_t netId, const sVector& filedAt) {
    cNearIndex::sBox box{filedAt.x, filedAt.z, filedAt.x, filedAt.z};
    double radiusWu = 0;
    if (cIOccupant* occupant = FindOccupant(netId)) {
        // The box takes in the filed point, the position and the last seen position, because
        // ScanSphere measures from the position and TestSegment from the last seen one. With
        // either left out, the index could fail to offer an occupant that the exact test would
        // accept.
        for (const sVector* at : {occupant->GetPosition(), occupant->GetLastSeenPosition()}) {
            if (!at) continue;
            box = {std::min<int64_t>(box.x0, at->x), std::min<int64_t>(box.z0, at->z),
                   std::max<int64_t>(box.x1, at->x), std::max<int64_t>(box.z1, at->z)};
        }
        const float radiusM = occupant->GetRadius();
        // A radius of -1 or NaN fails the comparison and counts as 0. The cap keeps an infinite
        // one convertible to an integer.
        if (radiusM > 0) radiusWu = std::min(double(radiusM) * kWuPerMetre, 4294967296.0);
    }
    // Rounded up, so that the box is not narrower than the sphere.
    const int64_t reach = int64_t(std::ceil(radiusWu));
    mNear.File(netId, {box.x0 - reach, box.z0 - reach, box.x1 + reach, box.z1 + reach}, filedAt.x,
               filedAt.z);
}

bool cWorld::MoveOccupant(uint32_t netId, const sVector* position) {
    if (!position) return false;
    const int32_t cell = CellOf(*position);
    auto filed = mCellIndex.find(netId);
    if (filed != mCellIndex.end()) {
        // The cell list needs no change within one cell, but the near index works with far smaller
        // squares and is renewed anyway. A position off the grid gives -1, which matches no filed
        // cell.
        if (int32_t(filed->second.cell) == cell) {
            FileNear(netId, *position);
            return true;
        }
        // Has to come before FileInCell, which overwrites the index entry and would leave the old
        // slot live in its former cell.
        Unfile(netId);
    }
    // An occupant that moves off the grid ends up unfiled, though its table entry stays.
    if (cell < 0) return false;
    FileInCell(netId, uint32_t(cell));
    FileNear(netId, *position);
    return true;
}

// Gives the cell coordinates before folding, unlike the cell numbers in mCellIndex, so that cells
// -1 and 63 stay apart when results are put in order.
bool cWorld::FiledCell(uint32_t netId, int64_t* column, int64_t* row) const {
    int32_t x = 0, z = 0;
    if (!mNear.FiledAt(netId, &x, &z)) return false;
    *column = int64_t(x) >> mCellShift;
    *row = int64_t(z) >> mCellShift;
    return true;
}

void cWorld::Distinct(std::vector<uint32_t>* ids) {
    // Sorted first because std::unique drops only equal neighbours; the ids come out ascending as
    // well.
    std::sort(ids->begin(), ids->end());
    ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
}

cIOccupant* cWorld::FindOccupant(uint32_t netId) {
    auto found = mTableIndex.find(netId);
    // The index holds iterators into the table. An occupant that was removed but whose entry is
    // not yet erased also gives null.
    return found == mTableIndex.end() ? nullptr : found->second->second;
}

// Answers true for an unknown id as well, and for a call made from within a removal, which does
// nothing.
bool cWorld::RemoveOccupant(uint32_t netId) {
    if (mInRemoval) return true;
    mInRemoval = true;
    Unfile(netId);
    auto found = mTableIndex.find(netId);
    if (found != mTableIndex.end() && found->second->second) {
        cIOccupant* occupant = found->second->second;
        // Emptied before RemoveElements runs, so that whatever it calls no longer finds the
        // occupant. The entry itself stays for EraseRemovedEntries, so the table keeps its shape
        // for now.
        found->second->second = nullptr;
        mRemovedIds.push_back(netId);
        occupant->RemoveElements();
        if (cOccupant* base = dynamic_cast<cOccupant*>(occupant)) {
            base->mStates |= kOccDead | kOccOutOfPlay;
        } else {
            occupant->SetStates(occupant->GetStates() | kOccDead | kOccOutOfPlay);
        }
        // The set keeps an object from lying in the graveyard twice, which would release it twice.
        if (mResting.insert(occupant).second) mGraveyard.push_back({occupant, clock_ms()});
    }
    mInRemoval = false;
    return true;
}

template <class tVisit>
void cWorld::WalkTable(tVisit visit) {
    // By key rather than by iterator: a visit may create, remove or clear occupants.
    auto at = mTable.begin();
    while (at != mTable.end()) {
        // Copied before the visit, after which the iterator may no longer be valid.
        const uint32_t id = at->first;
        if (cIOccupant* occupant = at->second) visit(occupant);
        // Works even if the id itself has gone. An occupant created during a visit is still
        // reached in this walk if its id is higher, and not if it is lower.
        at = mTable.upper_bound(id);
    }
}

void cWorld::EraseRemovedEntries() {
    // An id may have been removed twice, or made again since: only entries still empty go.
    for (uint32_t id : mRemovedIds) {
        auto found = mTableIndex.find(id);
        if (found == mTableIndex.end() || found->second->second) continue;
        // The table entry goes first, because the iterator to it is kept in the index entry erased
        // next.
        mTable.erase(found->second);
        mTableIndex.erase(found);
    }
    mRemovedIds.clear();
}

void cWorld::ReleaseRestedOccupants() {
    const uint32_t now = clock_ms();
    // Taken out first: a release may remove or create occupants and so touch the graveyard.
    std::vector<cIOccupant*> rested;
    auto keep = mGraveyard.begin();
    for (auto at = mGraveyard.begin(); at != mGraveyard.end(); ++at) {
        // Unsigned subtraction holds across the clock's wrap: removed at 4294967000 and looked at
        // when the clock shows 1000, the occupant has rested 1296 ms and is released.
        if (uint32_t(now - at->removedMs) > kRestBeforeReleaseMs) {
            rested.push_back(at->occupant);
            // Forgotten before the release, so that a later object at the same address can be laid
            // to rest in its turn.
            mResting.erase(at->occupant);
        } else {
            *keep++ = *at;
        }
    }
    mGraveyard.erase(keep, mGraveyard.end());
    for (cIOccupant* occupant : rested) {
        // Done first, since the object may be gone once Release returns.
        occupant->DetachOccupants();
        occupant->Release();
    }
}

// The radius is in world units here, not in metres as in the searches below. A null centre drops
// the distance test and a null type name the type test, so with both null every occupant is
// updated.
void cWorld::UpdateInRadius(const sVector* centre, float radiusWu, const char* typeName) {
    const float radiusSq = radiusWu * radiusWu;
    WalkTable([&](cIOccupant* occupant) {
        if (typeName) {
            cOccupantData* data = occupant->GetOccupantData();
            if (!data || !data->IsType(typeName)) return;
        }
        if (centre) {
            const sVector* at = occupant->GetLastSeenPosition();
            if (!at) return;
            const float dx = float(at->x) - float(centre->x);
            const float dy = float(at->y) - float(centre->y);
            const float dz = float(at->z) - float(centre->z);
            // The negated form also skips an occupant when the comparison involves NaN.
            if (!(dx * dx + dy * dy + dz * dz < radiusSq)) return;
        }
        occupant->Update();
    });
    // Both run after the walk, so an occupant removed during an update is not released while the
    // visits go on. Entries are cleared first, then the graveyard.
    EraseRemovedEntries();
    ReleaseRestedOccupants();
}

void cWorld::SelectLODAll() {
    WalkTable([](cIOccupant* occupant) { occupant->SelectLOD(); });
}

uint32_t* cWorld::NewList(const std::vector<uint32_t>& ids) {
    // An empty result is null and not an empty array, so callers have nothing to free in that
    // case.
    if (ids.empty()) return nullptr;
    uint32_t* list = new uint32_t[ids.size()];
    std::copy(ids.begin(), ids.end(), list);
    return list;
}

bool cWorld::FreeOccupantList(uint32_t* list) {
    if (!list) return false;
    delete[] list;
    return true;
}

bool cWorld::FreeOccupantListEx(uint32_t* list) {
    return FreeOccupantList(list);
}

// Works by whole cells: it returns all ids filed in any cell that the square around the centre
// touches, with no test of distance. A radius of 1 m in the middle of a cell still gives everyone
// in that cell.
uint32_t* cWorld::FindInRadius(uint32_t* count, const sVector* centre, float radiusM) {
    if (!count) return nullptr;
    *count = 0;
    if (!centre) return nullptr;
    const int64_t reach = MetresToWu(radiusM, 0.5f);
    // This one is negative, so subtracting it below gives the upper side. Adding half a unit away
    // from zero before the truncation rounds to the nearest unit.
    const int64_t reachBack = MetresToWu(-radiusM, -0.5f);
    auto bound = [&](int64_t value) { return value >> mCellShift; };
    // The reach is 64 bits wide, so the sums cannot overflow near the edge of the 32-bit
    // coordinates.
    const sAxisRun columns = AxisRun(bound(centre->x - reach), bound(centre->x - reachBack));
    const sAxisRun rows = AxisRun(bound(centre->z - reach), bound(centre->z - reachBack));
    std::vector<uint32_t> ids;
    for (int64_t row = rows.first; row <= rows.last; ++row) {
        for (int64_t column = columns.first; column <= columns.last; ++column) {
            VisitCell(uint32_t((FoldAxis(row) << mRowShift) + FoldAxis(column)),
                      [&ids](uint32_t id) { ids.push_back(id); });
        }
    }
    *count = uint32_t(ids.size());
    return NewList(ids);
}

// Every occupant whose sphere touches the query's, wherever it is filed, taken in the order of
// a scan of the grid's cells column by column, row by row, ascending ids within a cell; with a
// maximum, the scan ends after the cell in which the count reached it.
uint32_t cWorld::ScanSphere(const sSphereScan& scan, std::vector<uint32_t>* found,
                            cIOccupant** first) {
    // A negative radius searches around the centre point alone.
    const int64_t reach = std::max<int64_t>(0, MetresToWu(scan.radiusM, 0.0f));
    const int64_t x = scan.centre->x, z = scan.centre->z;
    std::vector<uint32_t> candidates;
    mNear.Near({x - reach, z - reach, x + reach, z + reach}, &candidates);
    // An occupant comes back once for each square it shares with the search, and without this it
    // would be counted several times.
    Distinct(&candidates);
    const float cx = float(scan.centre->x) / kWuPerMetre;
    const float cy = float(scan.centre->y) / kWuPerMetre;
    const float cz = float(scan.centre->z) / kWuPerMetre;
    std::vector<sMet> met;
    for (uint32_t id : candidates) {
        if (id == scan.skipId) continue;
        cIOccupant* occupant = FindOccupant(id);
        if (!occupant) continue;
        const sVector* at = occupant->GetPosition();
        if (!at) continue;
        const float dx = float(at->x) / kWuPerMetre - cx;
        const float dy = float(at->y) / kWuPerMetre - cy;
        const float dz = float(at->z) / kWuPerMetre - cz;
        // Spheres that just meet count: radii of 5 m and 10 m touch at a distance of 15 m. The
        // negated test below turns NaN away.
        const float reachM = occupant->GetRadius() + scan.radiusM;
        if (!(dx * dx + dy * dy + dz * dz <= reachM * reachM)) continue;
        sMet one{0, 0, id, occupant};
        FiledCell(id, &one.column, &one.row);
        met.push_back(one);
    }
    std::sort(met.begin(), met.end(), [](const sMet& a, const sMet& b) {
        if (a.column != b.column) return a.column < b.column;
        if (a.row != b.row) return a.row < b.row;
        return a.id < b.id;
    });
    // Must return before the loop below, as FindFirstInRadius passes no list to fill.
    if (scan.firstOnly) {
        if (met.empty()) return 0;
        *first = met.front().occupant;
        return 1;
    }
    uint32_t touching = 0;
    for (size_t i = 0; i < met.size(); ++i) {
        // Ids past the buffer's size are left out of the list but still counted, so the return
        // value can exceed the list's length.
        if (found->size() < kSphereBufferIds) found->push_back(met[i].id);
        ++touching;
        const bool cellEnds = i + 1 == met.size() || met[i + 1].column != met[i].column ||
                              met[i + 1].row != met[i].row;
        // The maximum is tested only at the end of a cell: with a maximum of 3 and cells holding 2
        // and 4, the scan goes on after 2 and stops at 6, so the caller gets more than 3.
        if (cellEnds && touching >= scan.maxCount) break;
    }
    return touching;
}

uint32_t* cWorld::FindInRadiusEx(const sVector* centre, float radiusM, uint32_t* count,
                                 uint32_t skipId, uint32_t maxCount) {
    if (!count) return nullptr;
    *count = 0;
    // A maximum of 0 is answered here, because the scan would still hand out its whole first cell.
    if (!centre || maxCount == 0) return nullptr;
    std::vector<uint32_t> found;
    ScanSphere({centre, radiusM, skipId, maxCount, false}, &found, nullptr);
    *count = uint32_t(found.size());
    return NewList(found);
}

cIOccupant* cWorld::FindFirstInRadius(const sVector* centre, float radiusM, uint32_t skipId) {
    if (!centre) return nullptr;
    cIOccupant* first = nullptr;
    ScanSphere({centre, radiusM, skipId, 1, true}, nullptr, &first);
    return first;
}

uint32_t* cWorld::FindTouching(uint32_t netId, uint32_t* count, uint32_t maxCount) {
    if (count) *count = 0;
    cIOccupant* occupant = FindOccupant(netId);
    // The occupant must be filed in a cell; one off the grid touches nobody. Its own id is then
    // skipped in the search, since its sphere would meet itself.
    if (!occupant || mCellIndex.count(netId) == 0) return nullptr;
    return FindInRadiusEx(occupant->GetPosition(), occupant->GetRadius(), count, netId, maxCount);
}

// Gives the occupant back if its sphere comes within the radius of the segment, otherwise null.
// The skipped id is left out together with its children and its parent, so a shooter does not hit
// what it carries or what carries it.
cIOccupant* cWorld::TestSegment(uint32_t id, const sVector& from, const sVector& to, float radiusM,
                                uint32_t skipId, cIOccupant* skipOccupant) {
    if (id == skipId) return nullptr;
    cIOccupant* occupant = FindOccupant(id);
    if (!occupant) return nullptr;
    // Id 0 skips nobody: an occupant made from a record without a parent carries parent 0.
    if (skipId != 0 && occupant->GetParentID() == skipId) return nullptr;
    if (skipOccupant && id == skipOccupant->GetParentID()) return nullptr;
    const sVector* p = occupant->GetLastSeenPosition();
    if (!p) return nullptr;
    const float fx = float(from.x) / kWuPerMetre, fy = float(from.y) / kWuPerMetre,
                fz = float(from.z) / kWuPerMetre;
    const float tx = float(to.x) / kWuPerMetre, ty = float(to.y) / kWuPerMetre,
                tz = float(to.z) / kWuPerMetre;
    // Subtracted in 64 bits, as two far apart 32-bit coordinates would overflow. The result is in
    // world units, hence the division by 1024 squared to get square metres.
    const float Dx = float(int64_t(to.x) - from.x), Dy = float(int64_t(to.y) - from.y),
                Dz = float(int64_t(to.z) - from.z);
    const float lengthSq = (Dx * Dx + Dy * Dy + Dz * Dz) / float(kWuPerMetre * kWuPerMetre);
    const float px = float(p->x) / kWuPerMetre, py = float(p->y) / kWuPerMetre,
                pz = float(p->z) / kWuPerMetre;
    const float d1Sq = (px - fx) * (px - fx) + (py - fy) * (py - fy) + (pz - fz) * (pz - fz);
    float distanceSq = d1Sq;
    // A segment of no length is judged by the distance to its start alone.
    if (lengthSq != 0.0f) {
        const float d2Sq = (px - tx) * (px - tx) + (py - ty) * (py - ty) + (pz - tz) * (pz - tz);
        // If either end is farther from the occupant than the segment is long, the nearer end
        // decides; otherwise a point between the ends does.
        if (lengthSq >= d2Sq && lengthSq >= d1Sq) {
            const float length = std::sqrt(lengthSq);
            // Divides the segment by the distances to its ends, not by a perpendicular. With a
            // length of 10 and an occupant on the line at 3 from the start and 7 from the end, t =
            // (3 + 10 - 7) / 20 = 0.3. With distances of 6 and 8 it is 0.4.
            const float t = (std::sqrt(d1Sq) + length - std::sqrt(d2Sq)) / (2.0f * length);
            const float nx = (float(from.x) + std::trunc(t * Dx)) / kWuPerMetre;
            const float ny = (float(from.y) + std::trunc(t * Dy)) / kWuPerMetre;
            const float nz = (float(from.z) + std::trunc(t * Dz)) / kWuPerMetre;
            distanceSq = (px - nx) * (px - nx) + (py - ny) * (py - ny) + (pz - nz) * (pz - nz);
        } else {
            distanceSq = std::min(d1Sq, d2Sq);
        }
    }
    // The real radius: the stored one is -1 until the occupant first works it out.
    const float reachM = occupant->GetRadius() + radiusM;
    return distanceSq <= reachM * reachM ? occupant : nullptr;
}

// The first occupant met along the segment: the cells are taken in the order the segment's
// ground track passes them, from the start cell to the end cell inclusive, ascending ids within a
// cell. Every occupant whose sphere the swept segment touches is met; one filed in a cell the
// track does not pass counts in the order of the cell of the track's point nearest to it.
cIOccupant* cWorld::FindOnSegment(const sVector* from, const sVector* to, float radiusM,
                                  uint32_t skipId) {
    if (!from || !to) return nullptr;
    int64_t column = int64_t(from->x) >> mCellShift;
    int64_t row = int64_t(from->z) >> mCellShift;
    const int64_t endColumn = int64_t(to->x) >> mCellShift;
    const int64_t endRow = int64_t(to->z) >> mCellShift;
    // A segment that ends off the grid meets nobody.
    if (FoldAxis(endColumn) < 0 || FoldAxis(endRow) < 0) return nullptr;
    cIOccupant* skipOccupant = FindOccupant(skipId);

    // The index gets a reach of 0 or more in world units, while TestSegment gets the radius in
    // metres as it came.
    const double reachWu = double(std::max<int64_t>(0, MetresToWu(radiusM, 0.0f)));
    std::vector<uint32_t> candidates;
    mNear.Along(from->x, from->z, to->x, to->z, reachWu, &candidates);
    Distinct(&candidates);
    std::vector<sMet> met;
    for (uint32_t id : candidates) {
        if (cIOccupant* occupant = TestSegment(id, *from, *to, radiusM, skipId, skipOccupant)) {
            sMet one{0, 0, id, occupant};
            FiledCell(id, &one.column, &one.row);
            met.push_back(one);
        }
    }
    // The walk below serves only to put the hits in order, so it is not built when there are none.
    if (met.empty()) return nullptr;

    // The cells of the walk, in order.
    constexpr double kNever = 1e300;  // a crossing that never comes
    const double cellWu = double(int64_t(1) << mCellShift);
    const double dx = double(to->x) - from->x;
    const double dz = double(to->z) - from->z;
    const int64_t stepColumn = endColumn > column ? 1 : -1;
    const int64_t stepRow = endRow > row ? 1 : -1;
    // The share of the track, from 0 to 1, at which it first leaves the start cell on one axis.
    // With cells of 1024, a start at 256 and a delta of 2048 it is (1024 - 256) / 2048 = 0.375,
    // and later crossings follow every 1024 / 2048 = 0.5. Going down, the cell's lower edge counts
    // instead.
    auto firstCrossing = [&](double start, int64_t cell, int64_t step, double delta) -> double {
        if (delta == 0.0) return kNever;
        const double edge = double(cell + (step > 0 ? 1 : 0)) * cellWu;
        return (edge - start) / delta;
    };
    double nextColumnT =
        column == endColumn ? kNever : firstCrossing(from->x, column, stepColumn, dx);
    double nextRowT = row == endRow ? kNever : firstCrossing(from->z, row, stepRow, dz);
    const double columnStepT = dx == 0.0 ? kNever : cellWu / std::fabs(dx);
    const double rowStepT = dz == 0.0 ? kNever : cellWu / std::fabs(dz);
    std::map<std::pair<int64_t, int64_t>, int64_t> walk;
    // Each step changes one axis by one cell, so 2 columns and 1 row of difference make 4 cells,
    // both ends included.
    const int64_t cellsToWalk = std::llabs(endColumn - column) + std::llabs(endRow - row) + 1;
    for (int64_t walked = 0; walked < cellsToWalk; ++walked) {
        walk.emplace(std::pair{column, row}, walked);
        if (column == endColumn && row == endRow) break;
        // A track through a corner takes the column first. An axis that has reached its end cell
        // takes no more steps, so rounding in the crossings cannot carry the walk past the end.
        const bool columnNext = row == endRow || (column != endColumn && nextColumnT <= nextRowT);
        if (columnNext) {
            column += stepColumn;
            nextColumnT = column == endColumn ? kNever : nextColumnT + columnStepT;
        } else {
            row += stepRow;
            nextRowT = row == endRow ? kNever : nextRowT + rowStepT;
        }
    }
    auto order = [&](const sMet& m) -> int64_t {
        auto cell = walk.find({m.column, m.row});
        if (cell != walk.end()) return cell->second;
        int32_t x = 0, z = 0;
        mNear.FiledAt(m.id, &x, &z);
        // For an occupant filed beside the track, its filed point is projected onto the ground
        // track and held between the two ends; a track of no length uses its start.
        const double lengthSq = dx * dx + dz * dz;
        const double t =
            lengthSq > 0
                ? std::clamp(((x - double(from->x)) * dx + (z - double(from->z)) * dz) / lengthSq,
                             0.0, 1.0)
                : 0.0;
        const int64_t nearColumn = int64_t(std::floor((from->x + t * dx) / cellWu));
        const int64_t nearRow = int64_t(std::floor((from->z + t * dz) / cellWu));
        cell = walk.find({nearColumn, nearRow});
        // If rounding puts that point in a cell outside the walk, the occupant comes after all the
        // cells.
        return cell != walk.end() ? cell->second : cellsToWalk;
    };
    const sMet* first = &met.front();
    int64_t firstOrder = order(*first);
    for (const sMet& m : met) {
        const int64_t o = order(m);
        // Within the same cell the lower id wins, so the answer does not depend on the order of
        // the hits.
        if (o < firstOrder || (o == firstOrder && m.id < first->id)) {
            first = &m;
            firstOrder = o;
        }
    }
    return first->occupant;
}

bool cWorld::ProjectOnAxis(uint32_t netId, uint32_t targetId, sVector* point, int32_t rangeWu) {
    if (netId == targetId || !mHost) return false;
    cIOccupant* occupant = FindOccupant(netId);
    cIOccupant* target = FindOccupant(targetId);
    if (!occupant || !target || !target->GetLastSeenPosition()) return false;
    // The host works on a copy, so the target's own position stays as it is, and the caller's
    // point is written only on success.
    sVector nearest = *target->GetLastSeenPosition();
    if (mHost->DistanceFromAxis(occupant->GetLastSeenPosition(), occupant->GetTransform(), &nearest,
                                rangeWu) == -1) {
        return false;
    }
    if (point) *point = nearest;
    return true;
}

void cWorld::RotateVector(int32_t* x, int32_t* y, int32_t* z, int32_t pitch, int32_t heading,
                          int32_t roll) {
    if (!x || !y || !z) return;
    constexpr float kRadiansPerAu = 9.5897216e-05f;
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Multiplies from the right, so the matrix ends as heading * pitch * roll, and a vector put
    // through it is rolled first, then pitched, then turned. Changing the order of the blocks
    // below changes the result.
    auto multiply = [&m](const float r[3][3]) {
        // A separate buffer, since every cell of the result still needs the old values of its row.
        float out[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                out[i][j] = m[i][0] * r[0][j] + m[i][1] * r[1][j] + m[i][2] * r[2][j];
            }
        }
        std::copy(&out[0][0], &out[0][0] + 9, &m[0][0]);
    };
    if (heading != 0) {
        const float a = -float(heading) * kRadiansPerAu, c = std::cos(a), s = std::sin(a);
        const float r[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
        multiply(r);
    }
    if (pitch != 0) {
        const float a = -float(pitch) * kRadiansPerAu, c = std::cos(a), s = std::sin(a);
        const float r[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
        multiply(r);
    }
    if (roll != 0) {
        const float a = -float(roll) * kRadiansPerAu, c = std::cos(a), s = std::sin(a);
        const float r[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
        multiply(r);
    }
    // All three inputs are read before any output is written, because each result depends on all
    // of them.
    const float v[3] = {float(*x) / kWuPerMetre, float(*y) / kWuPerMetre, float(*z) / kWuPerMetre};
    int32_t* out[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        const float metres = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
        // The limit is the largest float below 2^31; a bound of 2147483647 would round up to 2^31
        // as a float and overflow the conversion.
        const float wu = std::clamp(metres * kWuPerMetre + 0.5f, -2147483520.0f, 2147483520.0f);
        *out[i] = int32_t(wu);
    }
}

uint32_t* cWorld::GetAllOccupants(uint32_t* count) {
    if (!count) return nullptr;
    std::vector<uint32_t> ids;
    ids.reserve(mTable.size());
    // Ids come in ascending order and include those removed but not yet erased, so looking one up
    // can still give null.
    for (const auto& entry : mTable) ids.push_back(entry.first);
    *count = uint32_t(ids.size());
    return NewList(ids);
}

bool cWorld::ClearWorld() {
    if (mInRemoval) return true;
    // While this is set, a RemoveOccupant called from a release returns at once and does not touch
    // the registry.
    mInRemoval = true;
    // Emptied before anything is released, so a destructor that asks the registry finds no
    // occupant that is being released.
    tTable table;
    table.swap(mTable);
    mTableIndex.clear();
    mRemovedIds.clear();
    std::vector<sGrave> graveyard;
    graveyard.swap(mGraveyard);
    mResting.clear();
    mCellIndex.clear();
    for (sCell& cell : mCells) cell = sCell{};
    mNear.Clear();
    for (auto& [id, occupant] : table) {
        // An emptied entry belongs to an occupant that was removed earlier and lies in the
        // graveyard; the loop after this one releases it, so each is released once.
        if (!occupant) continue;
        occupant->DetachOccupants();
        occupant->Release();
    }
    for (const sGrave& grave : graveyard) {
        grave.occupant->DetachOccupants();
        grave.occupant->Release();
    }
    mInRemoval = false;
    return true;
}

int32_t cWorld::TakeBusyToken() {
    // The token is held by one taker at a time, and 0 tells the caller that it did not get it.
    if (mBusyToken != 0) return 0;
    // Never 0: 0 means "not taken" to the caller.
    mBusyToken = std::max<int32_t>(1, int32_t(clock_ms()));
    return mBusyToken;
}

bool cWorld::ReleaseBusyToken(int32_t token) {
    // A token that does not match changes nothing, so the holder keeps its claim.
    if (token != mBusyToken) return false;
    mBusyToken = 0;
    return true;
}

int32_t cWorld::AddToCounter(int32_t delta) {
    // Added as unsigned numbers, where running over wraps around; signed overflow would be
    // undefined. The caller gets its own delta back, not the new total.
    mCounter = int32_t(uint32_t(mCounter) + uint32_t(delta));
    return delta;
}

void cWorld::TransferOwnership(uint32_t fromUser, uint32_t toUser, uint32_t count,
                               const uint32_t* netIds, uint32_t exceptCount,
                               const uint32_t* exceptIds) {
    auto excepted = [&](uint32_t id) {
        return exceptIds &&
               std::find(exceptIds, exceptIds + exceptCount, id) != exceptIds + exceptCount;
    };
    auto consider = [&](cIOccupant* occupant) {
        // Only occupants that still belong to fromUser change hands, so an id in the list that has
        // another owner is passed over.
        if (!occupant || occupant->GetUserID() != fromUser) return;
        if (excepted(occupant->GetNetID())) return;
        occupant->SetUserID(toUser);
    };
    if (count > 0) {
        // A count without a list does nothing; it must not fall through to the branch below, which
        // means everyone.
        if (!netIds) return;
        for (uint32_t i = 0; i < count; ++i) consider(FindOccupant(netIds[i]));
    } else {
        // A count of 0 goes through the whole table. This loop holds an iterator, so SetUserID
        // must not add or remove entries.
        for (auto& entry : mTable) consider(entry.second);
    }
}
