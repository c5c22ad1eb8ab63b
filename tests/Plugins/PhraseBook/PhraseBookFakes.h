/*
 * Tests fill the public containers, through Add, AddType and AddMap or by writing to them, and a
 * few overrides answer from what they hold. cServiceHost is the way in: it leads to the factories,
 * the map catalogues, the player registry and the world service, which leads on to the world and
 * its occupants. Type, map and player records belong to the fake that made them, while the host,
 * the world service, the world and the occupants hold borrowed pointers. Type and map lists are
 * fresh arrays that the caller must give back, and mListsOut counts the ones still out.
 */
#pragma once
// The services the sentence builder looks things up in, reduced to what it asks: occupant
// factories with their type records, map catalogues, the world registry with its occupants and
// the network player registry. Everything else answers a harmless default.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Include/cIMapFactory.h"
#include "Include/cINetPlayerRegistry.h"
#include "Include/cIOccupant.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/sMapInfo.h"
#include "Include/sPilotRecord.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "tests/support/FakeHost.h"

// Stands for something in the world whose only known property is its type record; a test files it
// in cFakeWorld::mOccupants under the id it should be found by.
class cFakeOccupant : public cIOccupant {
  public:
    // A null record is accepted and handed on as it is, which gives an occupant without a type
    // record.
    explicit cFakeOccupant(cOccupantData* data) : mData(data) {}
    cOccupantData* GetOccupantData() override { return mData; }

    // Borrowed, for example from cFakeOccupantFactory::AddType, so the record must outlive its use
    // here. It is public so that a test can exchange it later.
    cOccupantData* mData;

    // From here on the setters drop their arguments and the getters ignore them. An empty-brace
    // return gives the zero of its type: false, 0 or 0.0f.
    void Reset() override {}
    void Update() override {}
    void SelectLOD() override {}
    void PostDraw3D() override {}
    void Hit(cIOccupant*, int32_t, uint32_t, const char*, uint32_t) override {}
    cISimHost* GetApp() override { return nullptr; }
    sVector* GetPosition() override { return nullptr; }
    void SetPosition(const sVector*) override {}
    sAspect* GetRotation() override { return nullptr; }
    void SetRotation(const sAspect*) override {}
    sVector* GetVelocity() override { return nullptr; }
    void SetVelocity(const sVector*) override {}
    float GetRadius() override { return {}; }
    void SetRadius(float) override {}
    sVector* GetAcceleration() override { return nullptr; }
    void SetAcceleration(const sVector*) override {}
    sAspect* GetLastSeenRotation() override { return nullptr; }
    void SetLastSeenRotation(const sAspect*) override {}
    sVector* GetLastSeenPosition() override { return nullptr; }
    void SetLastSeenPosition(const sVector*) override {}
    sAspect* GetAngOffset() override { return nullptr; }
    void SetAngOffset(const sAspect*) override {}
    sVector* GetPosOffset() override { return nullptr; }
    void SetPosOffset(const sVector*) override {}
    sMatrix* GetTransform() override { return nullptr; }
    void SetTransform(const sMatrix*) override {}
    bool HandleKey(int32_t) override { return {}; }
    // Stays 0 even after SetNetID. The id that counts for a lookup is the key in the world's map,
    // not anything kept in the occupant.
    uint32_t GetNetID() override { return {}; }
    void SetNetID(uint32_t) override {}
    void SetFPP(bool) override {}
    bool GetFPP() override { return {}; }
    uint32_t GetUserID() override { return {}; }
    void SetUserID(uint32_t) override {}
    void PointTo(sVector*) override {}
    sShape_def* GetShape() override { return nullptr; }
    void SetShape(const char*) override {}
    void SetParentID(uint32_t) override {}
    uint32_t GetParentID() override { return {}; }
    void UpdateAsPlayer() override {}
    void UpdateAsChild() override {}
    void UpdateAsAI() override {}
    void UpdateAsNetworkPlayer() override {}
    void UpdateGraphics(sVector*) override {}
    void SetFactory(cIOccupantFactory*) override {}
    cIOccupantFactory* GetFactory() override { return nullptr; }
    // Hit records nothing, so this remains 0 however often the occupant was hit.
    int32_t GetDamage() override { return {}; }
    void RemoveElements() override {}
    uint32_t GetExpiration() override { return {}; }
    void SetExpiration(uint32_t) override {}
    void SetShapeDisplay(bool) override {}
    bool GetShapeDisplay() override { return {}; }
    bool CheckCollision(float, bool, bool, int32_t) override { return {}; }
    void NotifyNetworkOfCollision() override {}
    void NotifyNetworkOfRemove() override {}
    void NotifyNetworkOfUpdate() override {}
    void NotifyNetworkOfCreation() override {}
    void CheckDamage() override {}
    char* GetMissionFile() override { return nullptr; }
    void SetMissionFile(const char*) override {}
    cIOccupant* SpawnOccupant() override { return nullptr; }
    cLoadout* ReadLoadout(const char*) override { return nullptr; }
    bool FireWeapon(int32_t, int32_t) override { return {}; }
    // States are not stored: after SetState or SetStates, GetState still answers false and
    // GetStates still answers 0.
    void SetState(uint32_t, bool) override {}
    void SetStates(uint32_t) override {}
    bool GetState(uint32_t) override { return {}; }
    uint32_t GetStates() override { return {}; }
    void LoadChildren() override {}
    void UnloadChildren() override {}
    void DetachOccupants() override {}
    void GetScreenCoordinates(int32_t*, int32_t*, bool*) override {}
    bool Rejuvinate() override { return {}; }
    bool RejuvinateRepair() override { return {}; }
    bool RejuvinateAmmo() override { return {}; }
    bool RejuvinateFuel() override { return {}; }
    float GetHeight(const sVector*) override { return {}; }
    void Tally(uint32_t, int32_t, int32_t) override {}
    void SetDamagePoint(const char*, bool, bool) override {}
    cDamagePoint* GetDamagePoint(const char*) override { return nullptr; }
    cDamagePoint* GetDamagePoint(cIOccupant*, const sVector*, const sVector*, float) override {
        return nullptr;
    }
    void CheckDamagePoint(cDamagePoint*) override {}
    void Replace(cIOccupant*) override {}
    cIOccupant* Replace(uint32_t, const char*, const char*) override { return nullptr; }
    void SetAIStack(const void*, uint32_t) override {}
    void RemoveMarkerList() override {}
    void UpdateAsHardCrash() override {}
    void TransferTallies() override {}
    void CheckNoseOver() override {}
    char* GetCommand() override { return nullptr; }
    void PushCommand(const char*) override {}
    char* PopCommand() override { return nullptr; }
    void ReceivePlayerChat(const char*) override {}
    void HandleNetData(const void*, uint32_t) override {}
    void SendSound(const char*) override {}
    bool CheckBB(const sVector*, const sVector*, const sVector*, const sVector*, const sVector*,
                 sVector*, const sMatrix*) override {
        return {};
    }
    void RestartAboutOtherPlayer() override {}
    char* GetCallsign() override { return nullptr; }
    void SetCallsign(const char*) override {}
};

// FindOccupant is the one method that looks at mOccupants. The other queries give the same answer
// whatever the map holds, so code that starts to use one of them needs a real implementation here
// first.
class cFakeWorld : public cIWorld {
  public:
    // Uses find and not the index operator, which would insert a null entry for each unknown id
    // and so change the map during a lookup. An unknown id and an id stored with a null pointer
    // both answer null.
    cIOccupant* FindOccupant(uint32_t netId) override {
        auto it = mOccupants.find(netId);
        return it == mOccupants.end() ? nullptr : it->second;
    }

    // Written directly by tests. The pointers are borrowed and are not deleted with the world, so
    // the occupants must live as long as lookups are made.
    std::map<uint32_t, cIOccupant*> mOccupants;

    bool MoveOccupant(uint32_t, const sVector*) override { return {}; }
    // Does not erase the id from mOccupants; a test that wants an occupant gone erases the entry
    // itself.
    bool RemoveOccupant(uint32_t) override { return {}; }
    // Answers null without writing to the pointer arguments, so a caller must not read a count
    // from them afterwards.
    uint32_t* FindInRadius(uint32_t*, const sVector*, float) override { return nullptr; }
    bool FreeOccupantList(uint32_t*) override { return {}; }
    uint32_t* FindTouching(uint32_t, uint32_t*, uint32_t) override { return nullptr; }
    uint32_t* FindInRadiusEx(const sVector*, float, uint32_t*, uint32_t, uint32_t) override {
        return nullptr;
    }
    bool FreeOccupantListEx(uint32_t*) override { return {}; }
    bool ProjectOnAxis(uint32_t, uint32_t, sVector*, int32_t) override { return {}; }
    cIOccupant* CreateOccupant(uint32_t, const char*, const sVector*, const sAspect*,
                               const sVector*, const GUID*, const GUID*, uint32_t,
                               uint32_t) override {
        return nullptr;
    }
    cIOccupant* CreateFromRecord(const char*, uint32_t, cNetObject*) override { return nullptr; }
    bool UpdateFromRecord(uint32_t, cNetObject*) override { return {}; }
    bool ApplyRecordStates(uint32_t, cNetObject*) override { return {}; }
    // Answers false even for an id that FindOccupant finds.
    bool Contains(uint32_t) override { return {}; }
    void UpdateInRadius(const sVector*, float, const char*) override {}
    void UpdateAll() override {}
    void SelectLODAll() override {}
    int32_t GetBusyToken() override { return {}; }
    int32_t TakeBusyToken() override { return {}; }
    bool ReleaseBusyToken(int32_t) override { return {}; }
    void RotateVector(int32_t*, int32_t*, int32_t*, int32_t, int32_t, int32_t) override {}
    cIOccupant* FindOnSegment(const sVector*, const sVector*, float, uint32_t) override {
        return nullptr;
    }
    cIOccupant* FindFirstInRadius(const sVector*, float, uint32_t) override { return nullptr; }
    uint32_t* GetAllOccupants(uint32_t*) override { return nullptr; }
    bool ClearWorld() override { return {}; }
    uint32_t GetWorldSize() override { return {}; }
    uint32_t GetCellSize() override { return {}; }
    uint32_t GetCellsPerSide() override { return {}; }
    int32_t GetCounter() override { return {}; }
    int32_t AddToCounter(int32_t) override { return {}; }
    void TransferOwnership(uint32_t, uint32_t, uint32_t, const uint32_t*, uint32_t,
                           const uint32_t*) override {}
    void TransferAllOwnership(uint32_t, uint32_t) override {}
    // Not linked to MarkId or to mOccupants: a marked id is still answered with false.
    bool HasId(uint32_t) override { return {}; }
    void MarkId(uint32_t) override {}
};

// The step between the host and the world, kept separate so that a test can have a service that
// has no world.
class cFakeWorldService : public cIWorldService {
  public:
    cIWorld* GetWorld() override { return mWorld; }

    // Borrowed, and null until a test sets it; GetWorld passes that null on.
    cIWorld* mWorld = nullptr;

    bool PrepareOccupant(cIOccupant*) override { return {}; }
    bool Reserved8(int32_t) override { return {}; }
    // Finds nothing, even when the host lists factories; they can be reached only through
    // cServiceHost::GetOccupantFactories.
    cIOccupantFactory* FindOccupantFactory(int32_t, const char*) override { return nullptr; }
};

// Keeps one record per player id. Add creates them and GetPlayer finds them; the counters and
// lists below know nothing of either.
class cFakePlayerRegistry : public cINetPlayerRegistry {
  public:
    // A cleared record with the id, the name (cut to the field) and the career rank.
    sPilotRecord* Add(uint32_t playerId, const std::string& name, int32_t rank) {
        // A second Add with the same id replaces the record and frees the earlier one, so a
        // pointer kept from the first call becomes invalid. Pointers to the records of other ids
        // stay good, since each record has its own heap block.
        auto& buffer = mPlayers[playerId];
        buffer = std::make_unique<sPilotRecordBuffer>();
        // Clears the whole buffer, not just the record in it. It has to come before the fields are
        // set, or it would wipe them.
        std::memset(buffer.get(), 0, sizeof *buffer);
        buffer->record.playerId = playerId;
        // A shorter name is followed by the zeros from the memset. A name at least as long as the
        // field fills it to the last byte and leaves no terminator, so a reader has to stop at the
        // field's size.
        std::memcpy(buffer->record.name, name.data(),
                    std::min(name.size(), sizeof buffer->record.name));
        // The one entry of the stats that can differ from zero after Add.
        buffer->record.stats[1][36] = rank;
        // The registry keeps ownership; the pointer lets a test change further fields, and
        // GetPlayer then shows the change because it answers the same record.
        return &buffer->record;
    }
    // An id that was not added answers null, and the lookup leaves the map as it was.
    sPilotRecord* GetPlayer(uint32_t playerId) override {
        auto it = mPlayers.find(playerId);
        return it == mPlayers.end() ? nullptr : &it->second->record;
    }

    std::map<uint32_t, std::unique_ptr<sPilotRecordBuffer>> mPlayers;

    // Add moves none of these counters, so code that watches them for changes sees a registry at
    // rest.
    int32_t GetLastChangeTime() override { return {}; }
    int32_t GetJoinCount() override { return {}; }
    int32_t GetLeaveCount() override { return {}; }
    int32_t GetChangeCount() override { return {}; }
    // Reports failure and leaves both out arguments unwritten.
    bool GetPlayerIDs(uint32_t**, int32_t*) override { return {}; }
    bool ReleasePlayerIDs(uint32_t**) override { return {}; }
    void PlayerJoined(const sPilotRecord*) override {}
    int32_t PlayerLeft(uint32_t, uint8_t) override { return {}; }
    void PlayerChanged(const sPilotRecord*) override {}
    // Null, with the count left unwritten, even when records were added; GetPlayerCount likewise
    // stays 0.
    sPilotRecord** GetPlayers(int32_t*) override { return nullptr; }
    void ReleasePlayers(sPilotRecord**) override {}
    int32_t GetPlayerCount() override { return {}; }
};

// Hands out its type records as the real factories do: a new array per call, to be given back.
class cFakeOccupantFactory : public cIOccupantFactory {
  public:
    // Puts a new record at the end of the list and returns it for further changes. The same folder
    // and type name may be added twice, which is how a test makes duplicate keys. Lists handed out
    // earlier do not grow, as they are separate arrays.
    cOccupantData* AddType(const std::string& folder, const std::string& typeName,
                           const std::string& displayName) {
        mOwned.push_back(std::make_unique<cOccupantData>());
        cOccupantData* data = mOwned.back().get();
        // Each text is cut to one byte less than its field, and strncpy pads a shorter one with
        // zeros.
        std::strncpy(data->mFolder, folder.c_str(), sizeof data->mFolder - 1);
        std::strncpy(data->mTypeName, typeName.c_str(), sizeof data->mTypeName - 1);
        std::strncpy(data->mName, displayName.c_str(), sizeof data->mName - 1);
        mTypes.push_back(data);
        return data;
    }
    cOccupantData** GetOccupantDataList(int32_t* count) override {
        *count = 0;
        // A factory that gives no list answers null with count 0, and mListsOut does not move
        // because there is nothing to give back.
        if (!mGivesList) return nullptr;
        // Without types this is still a non-null array of length 0, which must be released like a
        // longer one. The map catalogue differs here: it answers null when it is empty.
        auto** list = new cOccupantData*[mTypes.size()];
        // Copies the pointers only, null entries included, so the records are shared by every list
        // and remain the factory's.
        for (size_t i = 0; i < mTypes.size(); ++i) list[i] = mTypes[i];
        *count = int32_t(mTypes.size());
        ++mListsOut;
        return list;
    }
    // Frees the array and not the records in it. A null list is ignored without being counted,
    // which matches the call that handed out null.
    void ReleaseList(cOccupantData** list) override {
        if (!list) return;
        --mListsOut;
        delete[] list;
    }
    // This overload without a count has no table to give, whatever mTypes holds.
    cTable* GetOccupantDataList() override { return nullptr; }
    // Takes nothing back and leaves mListsOut alone; lists of type records must go to the overload
    // above.
    void ReleaseList(void**) override {}

    // Owns the records, while mTypes decides what is listed and in which order. A test may
    // therefore add a null to mTypes or drop an entry without freeing a record.
    std::vector<std::unique_ptr<cOccupantData>> mOwned;
    std::vector<cOccupantData*> mTypes;  // null entries allowed
    // Set to false to play a factory that has no list at all, as opposed to one with an empty
    // list.
    bool mGivesList = true;
    // Lists handed out minus lists given back: 0 when the caller is balanced, above 0 after a
    // leak, below 0 after too many releases.
    int mListsOut = 0;

    bool Create(cIOccupant**, const char*) override { return {}; }
    const char* GetMenuAnimation(const char*) override { return nullptr; }
    const char* GetName() override { return nullptr; }
    const char* GetName(const char*) override { return nullptr; }
    const char* GetDescription(const char*) override { return nullptr; }
    void GetInputStateDescriptionList(const char*, int32_t*, int32_t*, char**) override {}
    bool IsType(const char*) override { return {}; }
    bool IsType(const char*, const char*) override { return {}; }
    void ReadResources(const char*) override {}
    const char* GetDir() override { return nullptr; }
    const char* GetDir(const char*) override { return nullptr; }
    GUID GetIIDGUID() override { return {}; }
    void ReadInputs(const char*, cOccupantData*) override {}
    void SetData(const char*, cOccupantData*, const char*) override {}
    void ReleaseData(cOccupantData*) override {}
    // False for added types too; they can be seen only in the list.
    bool HasOccupantType(const char*) override { return {}; }
    cOccupantData* GetOccupantData(const char*) override { return nullptr; }
    void** GetList(int32_t*, cOccupantData*) override { return nullptr; }
};

// Follows the same lending scheme as the occupant factory, with maps in place of types.
class cFakeMapCatalogue : public cIMapFactory {
  public:
    // The catalogue owns the record; the returned pointer lets a test fill in more of it.
    sMapInfo* AddMap(const std::string& folder, const std::string& mapName,
                     const std::string& name) {
        mOwned.push_back(std::make_unique<sMapInfo>());
        sMapInfo* map = mOwned.back().get();
        // With every byte zero, and each copy below stopping one byte short of its field, a text
        // that is cut still ends in a zero.
        std::memset(map, 0, sizeof *map);
        std::strncpy(map->folder, folder.c_str(), sizeof map->folder - 1);
        std::strncpy(map->mapName, mapName.c_str(), sizeof map->mapName - 1);
        std::strncpy(map->name, name.c_str(), sizeof map->name - 1);
        mMaps.push_back(map);
        return map;
    }
    sMapInfo** GetMapList(int32_t* count) override {
        *count = 0;
        // An empty catalogue answers null with count 0 and lends nothing, so the caller has no
        // list to free.
        if (mMaps.empty()) return nullptr;
        auto** list = new sMapInfo*[mMaps.size()];
        for (size_t i = 0; i < mMaps.size(); ++i) list[i] = mMaps[i];
        *count = int32_t(mMaps.size());
        ++mListsOut;
        return list;
    }
    // Only the array is deleted; the maps in it live on in mOwned. Null is ignored and not
    // counted.
    void FreeMapList(sMapInfo** list) override {
        if (!list) return;
        --mListsOut;
        delete[] list;
    }

    std::vector<std::unique_ptr<sMapInfo>> mOwned;
    std::vector<sMapInfo*> mMaps;
    int mListsOut = 0;

    bool Create(cIMap**, const char*) override { return {}; }
    const void* GetCatalogue() override { return nullptr; }
    const char* GetMapFileName(const char*) override { return nullptr; }
    const char* GetMapPicture(const char*) override { return nullptr; }
    const char* GetFolder() override { return nullptr; }
    const char* GetMapFolder(const char*) override { return nullptr; }
    const char* GetMapDescription(const char*) override { return nullptr; }
    bool IsMapType(const char*, const char*) override { return {}; }
    void ScanFolder(const char*) override {}
    void HandleUnknownKey(const char*, sMapInfo*, const char*) override {}
};

// A host whose service slots answer with the fakes a test set up.
class cServiceHost : public cFakeHost {
  public:
    // Hands out the vector's own storage, so the caller must not free it. Adding to mFactories can
    // move that storage and leave an earlier answer invalid. Null entries are passed on.
    cIOccupantFactory** GetOccupantFactories(int32_t* count) override {
        *count = int32_t(mFactories.size());
        // An empty vector's data() need not be null, so the empty case is answered with null
        // explicitly.
        return mFactories.empty() ? nullptr : mFactories.data();
    }
    cIMapFactory** GetMapFactories(int32_t* count) override {
        *count = int32_t(mCatalogues.size());
        return mCatalogues.empty() ? nullptr : mCatalogues.data();
    }
    // This and the world service are answered as they were set, which means null for a host
    // without that service.
    cINetPlayerRegistry* GetNetPlayerRegistry() override { return mRegistry; }
    cIWorldService* GetWorldService() override { return mWorldService; }

    // Borrowed pointers in the order the builder meets them; that order decides which factory wins
    // when two list the same type.
    std::vector<cIOccupantFactory*> mFactories;
    std::vector<cIMapFactory*> mCatalogues;
    cINetPlayerRegistry* mRegistry = nullptr;
    cIWorldService* mWorldService = nullptr;
};
