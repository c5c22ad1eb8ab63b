#pragma once
// The world registry: every occupant of the running world by net id, filed in a 128 x 128 grid
// of 8192 m cells, the spatial queries, creation of occupants (also from network records) and
// the per-frame passes.
//
// The sphere and segment searches find every occupant whose sphere their own sphere or swept
// segment touches, in whichever cell it is filed: a finer index (NearIndex.h) keeps them from
// looking at more than the occupants near them. An occupant is found where it was last filed,
// with the radius it had then; it files itself again at every update.
//
// Removal is deferred: a removed occupant leaves the table and the grid at once but keeps its
// reference in the graveyard until it has rested more than a second, so pointers handed out
// during the frame stay valid. Every pass erases all removed table entries and releases every
// occupant that has rested long enough, oldest first, so neither grows under sustained fire.
//
// A removal costs the same however many occupants the world holds: ids are found through hash
// indexes, and a cell closes the gaps that removals leave in its list only once they outnumber
// its filed ids. What callers see in id order (the passes, the id list, the cell lists) is still
// handed out in id order.
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Include/cIWorld.h"
#include "Plugins/WorldRegistry/NearIndex.h"

class cINetworker;
class cISimHost;

class cWorld : public cIWorld {
  public:
    cWorld(cISimHost* host, uint32_t worldSizeM, uint32_t cellsPerSide);
    ~cWorld() override;
    cWorld(const cWorld&) = delete;
    cWorld& operator=(const cWorld&) = delete;

    int32_t QueryInterface(const GUID& id, void** out) override;

    bool MoveOccupant(uint32_t netId, const sVector* position) override;
    bool RemoveOccupant(uint32_t netId) override;
    uint32_t* FindInRadius(uint32_t* count, const sVector* centre, float radiusM) override;
    bool FreeOccupantList(uint32_t* list) override;
    uint32_t* FindTouching(uint32_t netId, uint32_t* count, uint32_t maxCount) override;
    uint32_t* FindInRadiusEx(const sVector* centre, float radiusM, uint32_t* count, uint32_t skipId,
                             uint32_t maxCount) override;
    bool FreeOccupantListEx(uint32_t* list) override;
    bool ProjectOnAxis(uint32_t netId, uint32_t targetId, sVector* point, int32_t rangeWu) override;
    cIOccupant* CreateOccupant(uint32_t expiration, const char* typeName, const sVector* position,
                               const sAspect* rotation, const sVector* velocity,
                               const GUID* firstFactory, const GUID* secondFactory, uint32_t netId,
                               uint32_t userId) override;
    cIOccupant* CreateFromRecord(const char* typeName, uint32_t time, cNetObject* record) override;
    cIOccupant* FindOccupant(uint32_t netId) override;
    bool UpdateFromRecord(uint32_t time, cNetObject* record) override;
    bool ApplyRecordStates(uint32_t time, cNetObject* record) override;
    bool Contains(uint32_t netId) override { return FindOccupant(netId) != nullptr; }
    void UpdateInRadius(const sVector* centre, float radiusWu, const char* typeName) override;
    void UpdateAll() override { UpdateInRadius(nullptr, 0.0f, nullptr); }
    void SelectLODAll() override;
    int32_t GetBusyToken() override { return mBusyToken; }
    int32_t TakeBusyToken() override;
    bool ReleaseBusyToken(int32_t token) override;
    void RotateVector(int32_t* x, int32_t* y, int32_t* z, int32_t pitch, int32_t heading,
                      int32_t roll) override;
    cIOccupant* FindOnSegment(const sVector* from, const sVector* to, float radiusM,
                              uint32_t skipId) override;
    cIOccupant* FindFirstInRadius(const sVector* centre, float radiusM, uint32_t skipId) override;
    uint32_t* GetAllOccupants(uint32_t* count) override;
    bool ClearWorld() override;
    uint32_t GetWorldSize() override { return mWorldSizeM; }
    uint32_t GetCellSize() override { return mCellSizeM; }
    uint32_t GetCellsPerSide() override { return mCellsPerSide; }
    int32_t GetCounter() override { return mCounter; }
    int32_t AddToCounter(int32_t delta) override;
    void TransferOwnership(uint32_t fromUser, uint32_t toUser, uint32_t count,
                           const uint32_t* netIds, uint32_t exceptCount,
                           const uint32_t* exceptIds) override;
    void TransferAllOwnership(uint32_t fromUser, uint32_t toUser) override {
        TransferOwnership(fromUser, toUser, 0, nullptr, 0, nullptr);
    }
    bool HasId(uint32_t netId) override { return mMarkedIds.count(netId) != 0; }
    void MarkId(uint32_t netId) override { mMarkedIds.emplace(netId, 0); }

    // How many removed occupants wait for release (for tests and the frame profile).
    size_t GraveyardSize() const { return mGraveyard.size(); }

  private:
    struct sGrave {
        cIOccupant* occupant;
        uint32_t removedMs;
    };
    // Where an id is filed: its cell and its place in the cell's list.
    struct sFiling {
        uint32_t cell;
        uint32_t slot;
    };
    // The ids filed in one cell. An unfiled id leaves a gap (live false) until the gaps
    // outnumber the ids; `ordered` tells whether the list, gaps included, is in ascending id
    // order, as ids filed in the order they were made keep it.
    struct sCellEntry {
        uint32_t id;
        bool live;
    };
    struct sCell {
        std::vector<sCellEntry> entries;
        uint32_t live = 0;
        bool ordered = true;
    };
    using tTable = std::map<uint32_t, cIOccupant*>;
    // Stops the sphere scan once the count reaches its maximum.
    struct sSphereScan {
        const sVector* centre;
        float radiusM;
        uint32_t skipId;
        uint32_t maxCount;
        bool firstOnly;
    };
    // A search's find, with the grid cell it was filed in (unfolded cell coordinates).
    struct sMet {
        int64_t column, row;
        uint32_t id;
        cIOccupant* occupant;
    };

    // An axis' run of cell coordinates, unfolded, first to last inclusive (empty when first >
    // last).
    struct sAxisRun {
        int64_t first;
        int64_t last;
    };

    cINetworker* Networker();
    int64_t FoldAxis(int64_t cellCoordinate) const;
    sAxisRun AxisRun(int64_t first, int64_t last) const;
    int32_t CellOf(const sVector& position) const;
    void Unfile(uint32_t netId);
    void FileInCell(uint32_t netId, uint32_t cell);
    // Closes the cell's gaps and, when it is out of order, sorts it; the filings follow.
    void TidyCell(uint32_t cell);
    // The cell's ids in ascending order.
    template <class tVisit>
    void VisitCell(uint32_t cell, tVisit visit);
    // Enters the filed id in the finer index: its sphere around where it was filed, where it is
    // and where it was last seen.
    void FileNear(uint32_t netId, const sVector& filedAt);
    // The distinct ids of the candidates, ascending.
    static void Distinct(std::vector<uint32_t>* ids);
    // The unfolded cell an id was filed in.
    bool FiledCell(uint32_t netId, int64_t* column, int64_t* row) const;
    // Calls each occupant's Update or SelectLOD in id order, robust to occupants created,
    // removed or cleared by the calls.
    template <class tVisit>
    void WalkTable(tVisit visit);
    void EraseRemovedEntries();
    void ReleaseRestedOccupants();
    // Runs the sphere scan; the touching ids go to `found` (first 100), the number touching
    // to the return value; with firstOnly the first touching occupant goes to *first.
    uint32_t ScanSphere(const sSphereScan& scan, std::vector<uint32_t>* found, cIOccupant** first);
    // Whether the occupant of the id is met by the segment (the skips of FindOnSegment first).
    cIOccupant* TestSegment(uint32_t id, const sVector& from, const sVector& to, float radiusM,
                            uint32_t skipId, cIOccupant* skipOccupant);
    static uint32_t* NewList(const std::vector<uint32_t>& ids);

    cISimHost* mHost;
    uint32_t mWorldSizeM;
    uint32_t mCellSizeM;
    uint32_t mCellsPerSide;
    uint32_t mCellCount;
    uint32_t mCellShift;
    uint32_t mRowShift;
    std::unordered_map<uint32_t, sFiling> mCellIndex;  // net id -> where it is filed
    tTable mTable;  // null once removed, until a pass erases it; walked in id order
    std::unordered_map<uint32_t, tTable::iterator> mTableIndex;  // the same entries by id
    std::vector<uint32_t> mRemovedIds;  // entries made null since the last pass
    std::vector<sCell> mCells;          // ids filed in each cell
    cNearIndex mNear;                   // the same ids, for the sphere and segment searches
    std::vector<sGrave> mGraveyard;     // in order of removal
    // The same occupants, so a removal asks in constant time whether one already waits.
    std::unordered_set<cIOccupant*> mResting;
    std::map<uint32_t, uint32_t> mMarkedIds;  // value always 0
    uint32_t mNextLocalId = 1;
    int32_t mBusyToken = 0;
    cINetworker* mNetworker = nullptr;
    bool mInRemoval = false;
    int32_t mCounter = 0;
};
