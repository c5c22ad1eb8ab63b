/*
 * Lets a test drive a real cWorld through fakes and read back what it did. Add creates an occupant
 * through the registry, sets its radius and files it again; the query helpers turn each returned
 * list into a vector of ids and free it. Occupants and factory share one log owned by the fixture,
 * so the log must outlive both. SetUp installs the manual clock and the factory before a test body
 * runs, and TearDown releases the world before the real clock returns.
 */
#pragma once
// A registry on a test host: a plug-in loader holding occupant factories, a networker with a
// settable server time and a manual clock. The occupants note what the registry does to them
// in a shared log ("<id>.<what>") and are deleted at their last release.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Plugins/WorldRegistry/World.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeServices.h"

// Tests write the public fields directly, which tells the registry nothing: after changing
// position or radiusM, call MoveOccupant to have the occupant filed by the new values.
class cGridOccupant : public cFakeOccupant {
  public:
    explicit cGridOccupant(std::vector<std::string>* sharedLog) { log = sharedLog; }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override {
        // Noted before the count drops, because after the last release the object is gone and its
        // label with it.
        Note("Release");
        if (--mRefCount > 0) return mRefCount;
        delete this;
        return 0;
    }
    void Update() override { Note("Update"); }
    void SelectLOD() override { Note("SelectLOD"); }
    void RemoveElements() override {
        Note("RemoveElements");
        // Runs inside the registry's call, so a test can act in the middle of a removal.
        if (onRemove) onRemove();
    }
    void DetachOccupants() override { Note("Detach"); }
    sVector* GetPosition() override { return &position; }
    void SetPosition(const sVector* p) override { position = *p; }
    sVector* GetLastSeenPosition() override { return &lastSeen; }
    void SetLastSeenPosition(const sVector* p) override { lastSeen = *p; }
    sAspect* GetRotation() override { return &rotation; }
    void SetRotation(const sAspect* r) override { rotation = *r; }
    float GetRadius() override { return radiusM; }
    uint32_t GetNetID() override { return netId; }
    void SetNetID(uint32_t id) override {
        netId = id;
        // The label is the log prefix, so events after SetNetID(7) read "7.Update" and the like.
        label = std::to_string(id);
    }
    uint32_t GetUserID() override { return userId; }
    void SetUserID(uint32_t id) override { userId = id; }
    uint32_t GetParentID() override { return parentId; }
    void SetParentID(uint32_t id) override { parentId = id; }
    uint32_t GetStates() override { return states; }
    void SetStates(uint32_t s) override { states = s; }
    // True if at least one of the bits is set: states 4 with bits 6 gives true, bits 0 always
    // gives false.
    bool GetState(uint32_t bits) override { return (states & bits) != 0; }

    sVector position = {0, 0, 0};
    sVector lastSeen = {0, 0, 0};
    sAspect rotation = {0, 0, 0};
    // In metres, while positions are in world units of 1024 to the metre.
    float radiusM = 1.0f;
    uint32_t netId = 0, userId = 0, parentId = 0, states = 0;
    std::function<void()> onRemove;
};

// A family's factory: makes grid occupants, or through `make` whatever a test needs.
class cGridFactory : public cFakeOccupantFactory {
  public:
    cGridFactory(const GUID& id, const char* family, std::vector<std::string>* sharedLog)
        : mFamily(family), mLog(sharedLog) {
        AnswerAs(id, this);
        AnswerAs(IID_OccupantFactory, this);
    }
    bool Create(cIOccupant** out, const char* typeName) override {
        // Recorded before anything is made, so an attempt for which `make` returns null is listed
        // too.
        made.push_back(typeName);
        *out = make ? make() : new cGridOccupant(mLog);
        return *out != nullptr;
    }
    const char* GetName() override { return mFamily.c_str(); }

    std::function<cIOccupant*()> make;
    std::vector<std::string> made;

  private:
    std::string mFamily;
    std::vector<std::string>* mLog;
};

class cListLoader : public cFakePluginLoader {
  public:
    // The caller gets a fresh array of borrowed plug-in pointers and must return it through
    // FreeList. An empty list is null and is not counted in listsOut.
    cIPlugin** GetList(int32_t* count) override {
        *count = int32_t(plugins.size());
        if (plugins.empty()) return nullptr;
        ++listsOut;
        cIPlugin** list = new cIPlugin*[plugins.size()];
        std::copy(plugins.begin(), plugins.end(), list);
        return list;
    }
    void FreeList(cIPlugin** list) override {
        // Counts down even for null, so handing back the null of an empty list would leave
        // listsOut at -1.
        --listsOut;
        delete[] list;
    }
    std::vector<cIPlugin*> plugins;
    int listsOut = 0;
};

class cTimedNetworker : public cFakeNetworker {
  public:
    int32_t GetServerTime() override { return serverMs; }
    // Independent of the manual clock: advancing that leaves the server time where the test put
    // it.
    int32_t serverMs = 0;
};

class cWorldHost : public cFakeHost {
  public:
    cIPluginLoader* GetPluginLoader() override { return &loader; }
    cINetworker* GetNetworker() override { return &networker; }
    int32_t GetLocalUserId() override { return localUserId; }
    sMatrix* MatrixFromAngles(sMatrix* m, const sAspect*) override { return m; }

    cListLoader loader;
    cTimedNetworker networker;
    int32_t localUserId = 1;
};

class WorldFixture : public ::testing::Test {
  protected:
    // A cell is 8192 m of 1024 units, or 2^23, so position >> 23 gives its column or row, rounding
    // down for negative coordinates too.
    static constexpr int32_t kCellWu = 1 << 23;

    void SetUp() override {
        clock_set_manual_ms(5000);
        host.loader.plugins.push_back(&buildings);
    }
    void TearDown() override {
        world.reset();
        clock_use_real();
    }

    // A grid occupant created through the registry at a position (world units).
    cGridOccupant* Add(uint32_t id, sVector at, float radiusM = 1.0f) {
        cIOccupant* made = world->CreateOccupant(0, "HUT", &at, nullptr, nullptr,
                                                 &IID_BuildingFactory, nullptr, id, 1);
        // Unchecked, so a test that sets `make` and calls Add must return a cGridOccupant or a
        // class derived from it.
        auto* occupant = static_cast<cGridOccupant*>(made);
        if (occupant) {
            occupant->radiusM = radiusM;
            world->MoveOccupant(id, &at);  // filed again with its radius, as by its own update
        }
        return occupant;
    }
    static sVector Cell(int32_t column, int32_t row, int32_t inX = 100, int32_t inZ = 100) {
        // Cell(5, 9) gives x = 5 * 8388608 + 100 = 41943140. Columns and rows from 256 up overflow
        // int32_t.
        return {column * kCellWu + inX, 0, row * kCellWu + inZ};
    }
    std::vector<uint32_t> Ids(uint32_t* list, uint32_t count) {
        // Copied before the list is freed; a null list gives no ids, whatever the count says.
        std::vector<uint32_t> ids(list, list + (list ? count : 0));
        world->FreeOccupantList(list);
        return ids;
    }
    std::vector<uint32_t> AllIds() {
        uint32_t count = 99;
        uint32_t* list = world->GetAllOccupants(&count);
        return Ids(list, count);
    }
    std::vector<uint32_t> InRadius(sVector centre, float radiusM) {
        uint32_t count = 99;
        uint32_t* list = world->FindInRadius(&count, &centre, radiusM);
        return Ids(list, count);
    }
    std::vector<uint32_t> InSphere(sVector centre, float radiusM, uint32_t maxCount = 1000,
                                   uint32_t skipId = 0) {
        uint32_t count = 99;
        uint32_t* list = world->FindInRadiusEx(&centre, radiusM, &count, skipId, maxCount);
        return Ids(list, count);
    }

    // Members are destroyed in reverse order, so the log and the factory stay valid until the
    // world has let go of its occupants.
    std::vector<std::string> log;
    cGridFactory buildings{IID_BuildingFactory, "BUILDING", &log};
    cWorldHost host;
    // Given up through Release, not delete. It is built before SetUp runs, when the loader's
    // plug-in list is still empty.
    std::unique_ptr<cWorld, void (*)(cWorld*)> world{new cWorld(&host, 1048576, 128),
                                                     [](cWorld* w) { w->Release(); }};
};
