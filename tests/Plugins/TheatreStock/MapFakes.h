/*
 * Supplies fakes with which a map can be set up without the real game services. The loader lists
 * factories, the factories hold type records, the networker draws ids, and the world makes an
 * occupant from what the map passes it and logs the call. Tests prepare and inspect these objects
 * through public fields. The world owns its occupants and a factory its type records; an occupant
 * merely points at its record and factory, so those must outlive their use. The listsOut counters
 * are back at zero once the lists handed out have been returned.
 */
#pragma once
// A small world, occupants, occupant factories and a plug-in loader for the map's tests: the
// world keeps occupants by net id, notes every creation, and hands out id lists as the registry
// does (a new array, given back with FreeOccupantList).
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Plugins/UnitCore/OccupantData.h"
#include "tests/support/FakeServices.h"

// The interface id the tests give aircraft types.
inline constexpr GUID kAircraftIid = {0xA1, 0, 0, {}};

// A type record with its words, as the type file would give them.
inline std::unique_ptr<cOccupantData> MakeTypeData(const char* typeName,
                                                   std::vector<const char*> words,
                                                   float spawnDistanceM = 1000.0f) {
    struct cWords : cOccupantData {
        std::vector<std::string> mWords;
        // Whole words, compared with case; a null word matches nothing.
        bool IsType(const char* word) override {
            for (const std::string& w : mWords) {
                if (word && w == word) return true;
            }
            return false;
        }
    };
    auto data = std::make_unique<cWords>();
    // Copies at most one byte less than the field holds, so a name that is too long is cut and the
    // last byte is left for the terminator.
    std::strncpy(data->mTypeName, typeName, sizeof data->mTypeName - 1);
    for (const char* w : words) data->mWords.emplace_back(w);
    data->mSpawnDistance = spawnDistanceM;
    return data;
}

class cMapTestFactory : public cFakeOccupantFactory {
  public:
    // Registers the object under both ids, each with the pointer cast to that interface, because
    // the two base classes need not share one address.
    cMapTestFactory(const char* name, GUID iid) : mName(name), mIid(iid) {
        AnswerAs(IID_OccupantFactory, static_cast<cIOccupantFactory*>(this));
        AnswerAs(IID_Plugin, static_cast<cIPlugin*>(this));
    }
    const char* GetName() override { return mName.c_str(); }
    GUID GetIIDGUID() override { return mIid; }
    // A null or unknown name gives null. The record stays the factory's property.
    cOccupantData* GetOccupantData(const char* typeName) override {
        auto found = types.find(typeName ? typeName : "");
        return found == types.end() ? nullptr : found->second.get();
    }
    // Adding a name a second time replaces its record and destroys the old one, so pointers
    // obtained earlier from GetOccupantData go stale.
    void AddType(const char* typeName, std::vector<const char*> words) {
        types[typeName] = MakeTypeData(typeName, std::move(words));
    }
    std::map<std::string, std::unique_ptr<cOccupantData>> types;

  private:
    std::string mName;
    GUID mIid;
};

class cMapTestOccupant : public cFakeOccupant {
  public:
    uint32_t GetNetID() override { return netId; }
    uint32_t GetUserID() override { return userId; }
    char* GetCallsign() override { return callsign; }
    cOccupantData* GetOccupantData() override { return data; }
    cIOccupantFactory* GetFactory() override { return factory; }
    sVector* GetPosition() override { return &position; }
    sAspect* GetRotation() override { return &rotation; }
    // Rebuilt from the heading on each call, so a change written through the returned pointer is
    // lost at the next call.
    sMatrix* GetTransform() override {
        transform = sMatrix{};
        transform.r[0] = rotation.heading;  // the recording host's matrices carry the heading
        return &transform;
    }
    // A null path is stored as "(null)", which lets a test tell it from a call that was never
    // made, where the text stays empty.
    void SetMissionFile(const char* path) override { missionFile = path ? path : "(null)"; }
    void NotifyNetworkOfCreation() override { ++notified; }

    uint32_t netId = 0;
    uint32_t userId = 0;
    char callsign[64] = {};
    cOccupantData* data = nullptr;
    cIOccupantFactory* factory = nullptr;
    sVector position{};
    sAspect rotation{};
    sMatrix transform{};
    std::string missionFile;
    int notified = 0;
};

struct sCreation {
    std::string typeName;
    sVector position;
    sAspect angles;
    GUID firstFactory;
    uint32_t netId;
    uint32_t userId;
};

class cMapTestWorld : public cFakeWorld {
  public:
    // The returned pointer is valid while the id keeps its entry: adding the same id again
    // destroys the earlier occupant.
    cMapTestOccupant* Add(uint32_t netId) {
        auto occupant = std::make_unique<cMapTestOccupant>();
        occupant->netId = netId;
        cMapTestOccupant* raw = occupant.get();
        occupants[netId] = std::move(occupant);
        return raw;
    }
    // Ids come in ascending order, as the map sorts them. An empty world returns null and counts
    // no list, so there is nothing to give back.
    uint32_t* GetAllOccupants(uint32_t* count) override {
        *count = uint32_t(occupants.size());
        if (occupants.empty()) return nullptr;
        uint32_t* list = new uint32_t[occupants.size()];
        size_t i = 0;
        for (const auto& [id, occupant] : occupants) list[i++] = id;
        ++listsOut;
        return list;
    }
    bool FreeOccupantList(uint32_t* list) override {
        if (!list) return false;
        delete[] list;
        --listsOut;
        return true;
    }
    cIOccupant* FindOccupant(uint32_t netId) override {
        auto found = occupants.find(netId);
        return found == occupants.end() ? nullptr : found->second.get();
    }
    bool Contains(uint32_t netId) override { return occupants.count(netId) != 0; }
    // Looks at the marked set alone, so an id can be taken here while Contains says that no such
    // occupant lives.
    bool HasId(uint32_t netId) override { return marked.count(netId) != 0; }
    // Logs the request before the refusal switch is read, so a test sees attempts that made
    // nothing. The position, angles and id are copied out of the caller's variables, which must
    // not be null. A duplicate id is not refused; it replaces the occupant.
    cIOccupant* CreateOccupant(uint32_t, const char* typeName, const sVector* position,
                               const sAspect* rotation, const sVector*, const GUID* firstFactory,
                               const GUID*, uint32_t netId, uint32_t userId) override {
        created.push_back(sCreation{typeName, *position, *rotation, *firstFactory, netId, userId});
        if (refuseCreation) return nullptr;
        cMapTestOccupant* occupant = Add(netId);
        occupant->userId = userId;
        occupant->position = *position;
        occupant->rotation = *rotation;
        return occupant;
    }

    std::map<uint32_t, std::unique_ptr<cMapTestOccupant>> occupants;
    std::set<uint32_t> marked;
    std::vector<sCreation> created;
    bool refuseCreation = false;
    int listsOut = 0;  // id lists handed out and not given back
};

class cMapTestWorldService : public cFakeWorldService {
  public:
    explicit cMapTestWorldService(cIWorld* world) : mWorld(world) {}
    cIWorld* GetWorld() override { return mWorld; }

  private:
    cIWorld* mWorld;
};

class cMapTestLoader : public cFakePluginLoader {
  public:
    // The array belongs to the caller until FreeList, but the plug-ins in it are borrowed.
    cIPlugin** GetList(int32_t* count) override {
        *count = int32_t(plugins.size());
        if (plugins.empty()) return nullptr;
        cIPlugin** list = new cIPlugin*[plugins.size()];
        for (size_t i = 0; i < plugins.size(); ++i) list[i] = plugins[i];
        ++listsOut;
        return list;
    }
    // Counts down even for null, unlike the world's FreeOccupantList, so a caller that frees the
    // null list of an empty loader leaves listsOut at -1.
    void FreeList(cIPlugin** list) override {
        delete[] list;
        --listsOut;
    }
    std::vector<cIPlugin*> plugins;
    int listsOut = 0;
};

class cMapTestNetworker : public cFakeNetworker {
  public:
    // Starts at 10000, so nextId minus 10000 tells how many ids were drawn.
    uint32_t GetNextObjectID() override { return nextId++; }
    uint32_t nextId = 10000;
};
