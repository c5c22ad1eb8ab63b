/*
 * Keeps a map from sequence number to projectile type name, shared by the whole process behind one
 * mutex. A refresh finds the host's projectile factory, has the listed types read their resources,
 * hashes their names and numbers, and refills the map when the hash differs from the stored one. A
 * lookup takes the name from the map and asks the factory for the record, so no record pointer is
 * kept between calls.
 */
#include "Plugins/UnitCore/ProjectileIndex.h"

#include <map>
#include <mutex>
#include <string>

#include "Include/DataFileLines.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cISimHost.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

struct sProjectileIndex {
    std::mutex lock;
    bool built = false;
    uint64_t contentSum = 0;
    std::map<int32_t, std::string> typeBySequence;  // the first type of a number wins
};

sProjectileIndex& Index() {
    static sProjectileIndex index;
    return index;
}

cIOccupantFactory* ProjectileFactory(cISimHost* host) {
    int32_t count = 0;
    cIOccupantFactory** factories = host ? host->GetOccupantFactories(&count) : nullptr;
    for (int32_t i = 0; factories && i < count; ++i) {
        const char* name = factories[i] ? factories[i]->GetName() : nullptr;
        if (name && nocase_equal(name, "PROJECTILE")) return factories[i];
    }
    return nullptr;
}

// FNV-1a over every type's name and sequence number, in the factory's order.
uint64_t ContentSum(cOccupantData** types, int32_t count) {
    uint64_t sum = 1469598103934665603ull;
    auto mix = [&sum](uint8_t byte) { sum = (sum ^ byte) * 1099511628211ull; };
    for (int32_t i = 0; i < count; ++i) {
        if (!types[i]) continue;
        for (const char* at = types[i]->mTypeName; *at; ++at) mix(uint8_t(*at));
        // The zero byte ends the name, so its last letters cannot run into the bytes of the
        // number.
        mix(0);
        for (int shift = 0; shift < 32; shift += 8)
            mix(uint8_t(types[i]->mSequenceNumber >> shift));
    }
    return sum;
}

}  // namespace

void ProjectileIndexRefresh(cISimHost* host) {
    cIOccupantFactory* factory = ProjectileFactory(host);
    // Without the factory an earlier index stays as it was; ProjectileIndexFind still answers null
    // while the factory is missing.
    if (!factory) return;
    int32_t count = 0;
    cOccupantData** types = factory->GetOccupantDataList(&count);
    for (int32_t i = 0; types && i < count; ++i) {
        if (types[i]) types[i]->ReadResource();
    }
    uint64_t sum = ContentSum(types, types ? count : 0);
    sProjectileIndex& index = Index();
    std::lock_guard<std::mutex> hold(index.lock);
    // The flag forces the first build, and the first after ProjectileIndexClear, whatever the sum.
    if (!index.built || index.contentSum != sum) {
        index.typeBySequence.clear();
        for (int32_t i = 0; types && i < count; ++i) {
            if (types[i] && types[i]->mSequenceNumber > 0) {
                index.typeBySequence.emplace(types[i]->mSequenceNumber, types[i]->mTypeName);
            }
        }
        index.built = true;
        index.contentSum = sum;
    }
    // The map holds its own copies of the names, so the list can go back.
    if (types) factory->ReleaseList(types);
}

cOccupantData* ProjectileIndexFind(cISimHost* host, int32_t sequence) {
    // Copied out under the lock, since a refresh on another thread may clear the map while the
    // factory is being asked.
    std::string name;
    {
        sProjectileIndex& index = Index();
        std::lock_guard<std::mutex> hold(index.lock);
        auto found = index.typeBySequence.find(sequence);
        if (found == index.typeBySequence.end()) return nullptr;
        name = found->second;
    }
    // Looked up by name each time: the record belongs to the factory, which may have gone.
    cIOccupantFactory* factory = ProjectileFactory(host);
    return factory ? factory->GetOccupantData(name.c_str()) : nullptr;
}

void ProjectileIndexClear() {
    sProjectileIndex& index = Index();
    std::lock_guard<std::mutex> hold(index.lock);
    index.typeBySequence.clear();
    index.built = false;
    index.contentSum = 0;
}
