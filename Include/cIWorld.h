#pragma once
// The world registry: every occupant of the running world by net id and in a grid of cells,
// the spatial queries, the creation of occupants and the per-frame passes. Query results are
// new arrays of net ids: give each back with the free operation named beside it. Occupant
// pointers come back without a reference added. Radii are metres unless a name says Wu.
#include <cstdint>

#include "Include/Geometry.h"
#include "Include/Guid.h"
#include "Include/cIPlugin.h"

class cIOccupant;
class cNetObject;

class cIWorld : public cIPlugin {
  public:
    virtual bool MoveOccupant(uint32_t netId, const sVector* position) = 0;  // false: off grid
    virtual bool RemoveOccupant(uint32_t netId) = 0;
    // Every occupant filed in the cells the square around centre touches; FreeOccupantList.
    virtual uint32_t* FindInRadius(uint32_t* count, const sVector* centre, float radiusM) = 0;
    virtual bool FreeOccupantList(uint32_t* list) = 0;  // false for null
    virtual uint32_t* FindTouching(uint32_t netId, uint32_t* count,
                                   uint32_t maxCount) = 0;  // give back: FreeOccupantListEx
    virtual uint32_t* FindInRadiusEx(const sVector* centre, float radiusM, uint32_t* count,
                                     uint32_t skipId,
                                     uint32_t maxCount) = 0;  // give back: FreeOccupantListEx
    virtual bool FreeOccupantListEx(uint32_t* list) = 0;      // false for null
    // Whether the target lies within range of the occupant's forward axis; *point becomes the
    // axis point nearest to it.
    virtual bool ProjectOnAxis(uint32_t netId, uint32_t targetId, sVector* point,
                               int32_t rangeWu) = 0;
    virtual cIOccupant* CreateOccupant(uint32_t expiration, const char* typeName,
                                       const sVector* position, const sAspect* rotation,
                                       const sVector* velocity, const GUID* firstFactory,
                                       const GUID* secondFactory, uint32_t netId,
                                       uint32_t userId) = 0;  // null: not made
    virtual cIOccupant* CreateFromRecord(const char* typeName, uint32_t time,
                                         cNetObject* record) = 0;
    virtual cIOccupant* FindOccupant(uint32_t netId) = 0;  // null: none (or removed)
    virtual bool UpdateFromRecord(uint32_t time, cNetObject* record) = 0;
    virtual bool ApplyRecordStates(uint32_t time, cNetObject* record) = 0;
    virtual bool Contains(uint32_t netId) = 0;
    // typeName or centre may be null: no filter of that kind.
    virtual void UpdateInRadius(const sVector* centre, float radiusWu, const char* typeName) = 0;
    virtual void UpdateAll() = 0;
    virtual void SelectLODAll() = 0;
    virtual int32_t GetBusyToken() = 0;                // 0 when free
    virtual int32_t TakeBusyToken() = 0;               // 0 when a token is out
    virtual bool ReleaseBusyToken(int32_t token) = 0;  // false: not the token out
    virtual void RotateVector(int32_t* x, int32_t* y, int32_t* z, int32_t pitch, int32_t heading,
                              int32_t roll) = 0;
    virtual cIOccupant* FindOnSegment(const sVector* from, const sVector* to, float radiusM,
                                      uint32_t skipId) = 0;  // null: nothing met
    virtual cIOccupant* FindFirstInRadius(const sVector* centre, float radiusM,
                                          uint32_t skipId) = 0;
    virtual uint32_t* GetAllOccupants(uint32_t* count) = 0;  // give back: FreeOccupantList
    virtual bool ClearWorld() = 0;
    virtual uint32_t GetWorldSize() = 0;  // metres
    virtual uint32_t GetCellSize() = 0;   // metres
    virtual uint32_t GetCellsPerSide() = 0;
    virtual int32_t GetCounter() = 0;
    virtual int32_t AddToCounter(int32_t delta) = 0;  // returns the delta
    // count 0: every occupant of fromUser, except those listed in exceptIds.
    virtual void TransferOwnership(uint32_t fromUser, uint32_t toUser, uint32_t count,
                                   const uint32_t* netIds, uint32_t exceptCount,
                                   const uint32_t* exceptIds) = 0;
    virtual void TransferAllOwnership(uint32_t fromUser, uint32_t toUser) = 0;
    virtual bool HasId(uint32_t netId) = 0;  // among the marked ids
    virtual void MarkId(uint32_t netId) = 0;
};
