/*
 * Fakes that let occupant tests run without real plug-ins and with results that can be worked out
 * by hand. The host hands out a loader, the loader hands out whatever plug-ins the test put in its
 * list, and the fake weapon factory makes weapons that report each shot and their own destruction
 * back to it. The fake plug-ins and the loader count references but never delete themselves, so a
 * test can own them as plain variables and read the counters afterwards. The pointers between them
 * own nothing: a weapon factory has to outlive its weapons.
 */
#pragma once
// Stand-ins for what the occupant library meets at run time: a family's factory, the weapon
// plug-in (factory and weapons, recording every shot), the host's plug-in loader, and a host
// with real files and simple, predictable matrix operations.
#include <string>
#include <vector>

#include "Include/cIPluginLoader.h"
#include "Include/cIWeapon.h"
#include "Include/cIWeaponFactory.h"
#include "Plugins/UnitCore/OccupantFactory.h"
#include "tests/support/FakeCodedFiles.h"

// A family's factory as a plug-in builds it: fields set, then the scan of its folder.
class cTestFactory : public cOccupantFactory {
  public:
    // The scan runs in this body, because only here are mForwarded and the SetData override in
    // place to receive lines; during the base constructor neither is.
    cTestFactory(cISimHost* host, const std::string& folder, const char* family = "BUILDING")
        : cOccupantFactory(host, folder.c_str(), family, IID_BuildingFactory) {
        ReadResources(mFolder);
    }
    int32_t QueryInterface(const GUID& id, void** out) override {
        return Answer(id, out, {IID_BuildingFactory, IID_OccupantFactory, IID_Plugin});
    }
    // Lines are copied into strings, so they stay readable after the caller's buffer is gone. The
    // folder keeps just the latest value.
    void SetData(const char* line, cOccupantData* data, const char* folder) override {
        mForwarded.push_back(line);
        mForwardedFolder = folder;
        (void)data;
    }
    std::vector<std::string> mForwarded;
    std::string mForwardedFolder;
};

struct sShot {
    sVector muzzle;
    sAspect aim;
    uint32_t owner;
    bool withSound;
    cWeaponPoint* point;
};

// Weapon and factory refer to each other, so the weapon's destructor and Fire are defined below,
// once the factory is complete.
class cFakeWeaponFactory;

class cFakeWeapon : public cIWeapon {
  public:
    cFakeWeapon(cFakeWeaponFactory* factory, const char* type) : mFactory(factory), mType(type) {}
    ~cFakeWeapon() override;
    bool Fire(const sVector* position, const sAspect* rotation, const sVector* velocity,
              uint32_t firerId, bool withSound, cWeaponPoint* point) override;
    // Fire does not look at the supply, so this can go below zero: 2 rounds and 3 shots give -1.
    int32_t GetRounds() override { return mRounds - mFired; }
    void SetRounds(int32_t rounds) override {
        mRounds = rounds;
        mFired = 0;
    }
    const char* GetProjectileType(int32_t) override { return nullptr; }
    const char* GetProjectileAltType(int32_t) override { return nullptr; }
    void SetEnabled(bool) override {}
    const char* GetForceFeedbackEffect() override { return nullptr; }

    cFakeWeaponFactory* mFactory;
    std::string mType;
    int32_t mRounds = 0;
    int32_t mFired = 0;
};

// Answers the weapon factory's id; counts references without ever deleting itself.
class cFakeWeaponFactory : public cIWeaponFactory {
  public:
    int32_t QueryInterface(const GUID& id, void** out) override {
        return Answer(id, out, {IID_WeaponFactory, IID_Plugin});
    }
    uint32_t AddRef() override { return ++mRefCount; }
    // Stops at 0 instead of wrapping the unsigned count round on an extra release.
    uint32_t Release() override { return mRefCount > 0 ? --mRefCount : 0; }
    // The caller owns the new weapon. mMade minus mDestroyed is the number still alive.
    bool Create(cIWeapon** out, const char* typeName) override {
        *out = new cFakeWeapon(this, typeName);
        ++mMade;
        return true;
    }
    std::vector<sShot> mShots;
    int mMade = 0;
    int mDestroyed = 0;
};

inline cFakeWeapon::~cFakeWeapon() {
    ++mFactory->mDestroyed;
}

inline bool cFakeWeapon::Fire(const sVector* position, const sAspect* rotation, const sVector*,
                              uint32_t firerId, bool withSound, cWeaponPoint* point) {
    ++mFired;
    // Position and rotation are dereferenced, so neither may be null; the velocity is not
    // recorded.
    mFactory->mShots.push_back({*position, *rotation, firerId, withSound, point});
    return true;
}

// A plug-in that answers nothing but the base id.
class cOtherPlugin : public cIPlugin {
  public:
    int32_t QueryInterface(const GUID& id, void** out) override {
        return Answer(id, out, {IID_Plugin});
    }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override { return mRefCount > 0 ? --mRefCount : 0; }
};

class cFakeLoader : public cIPluginLoader {
  public:
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override { return mRefCount > 0 ? --mRefCount : 0; }
    bool LoadDir(const char*) override { return true; }
    cIPlugin** GetList(int32_t* count) override {
        *count = int32_t(mPlugins.size());
        // An empty loader gives null and does not count as a list handed out, which matches
        // FreeList ignoring null.
        if (mPlugins.empty()) return nullptr;
        cIPlugin** list = new cIPlugin*[mPlugins.size()];
        for (size_t i = 0; i < mPlugins.size(); ++i) {
            list[i] = mPlugins[i];
            // Each entry carries a reference for the caller, given back in FreeList.
            list[i]->AddRef();
        }
        ++mListsOut;
        return list;
    }
    void FreeList(cIPlugin** list) override {
        if (!list) return;
        // The array carries no length, so mPlugins must hold the same entries as when the list was
        // handed out.
        for (size_t i = 0; i < mPlugins.size(); ++i) list[i]->Release();
        delete[] list;
        --mListsOut;
    }
    cIPlugin* FindByName(const char*) override { return nullptr; }

    std::vector<cIPlugin*> mPlugins;
    int mListsOut = 0;
};

// Matrices as tests can follow them by hand: a matrix holds angles in r[0..2]; turning by
// angles adds them; a pushed matrix turns vectors a quarter turn, (x, y, z) -> (-z, y, x).
class cWeaponHost : public cFilesHost {
  public:
    cIPluginLoader* GetPluginLoader() override { return &mLoader; }
    // Null is stored as an all-zero matrix. Only the latest push is kept, and PopMatrix lowers the
    // count without restoring an earlier one.
    void PushMatrix(const sMatrix* matrix) override {
        ++mPushes;
        mPushed = matrix ? *matrix : sMatrix{};
    }
    void PopMatrix() override { --mPushes; }
    void RotateVectorInverse(const sVector* in, sVector* out) override {
        // The copy lets in and out be the same vector. With a matrix pushed, (1, 2, 3) becomes
        // (-3, 2, 1), whatever the matrix holds.
        sVector v = *in;
        *out = mPushes > 0 ? sVector{-v.z, v.y, v.x} : v;
    }
    sMatrix* MatrixFromAngles(sMatrix* matrix, const sAspect* angles) override {
        *matrix = {};
        matrix->r[0] = angles->pitch;
        matrix->r[1] = angles->heading;
        matrix->r[2] = angles->roll;
        return matrix;
    }
    void MatrixRotateAngles(sMatrix* matrix, const sAspect* angles) override {
        matrix->r[0] += angles->pitch;
        matrix->r[1] += angles->heading;
        matrix->r[2] += angles->roll;
    }
    bool MatrixToAngles(const sMatrix* matrix, sAspect* out) override {
        *out = {matrix->r[0], matrix->r[1], matrix->r[2]};
        return true;
    }
    // The answer is fixed, and roll is left as the caller had it. The second vector of each call
    // is kept in order, but only the latest first one.
    void AnglesBetween(const sVector* from, const sVector* to, sAspect* out) override {
        mAimedFrom.push_back(*to);
        mAimedAt = *from;
        out->pitch = 111;
        out->heading = 222;
    }

    cFakeLoader mLoader;
    int mPushes = 0;
    sMatrix mPushed = {};
    std::vector<sVector> mAimedFrom;
    sVector mAimedAt = {};
};
