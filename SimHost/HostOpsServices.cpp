// Host operations: plug-ins found by name, the catalogues of occupant types and maps gathered
// from every factory, and the network records' packed forms.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Include/cIMapFactory.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cIPluginLoader.h"
#include "Include/sPilotRecord.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/Network/NetCommon/Packer.h"
#include "Include/PluginAnswer.h"
#include "SimHost/SimHost.h"

namespace {

// The arrays handed out here are given back through one routine, whatever they hold.
template <class tEntry>
tEntry** HandOut(const std::vector<tEntry*>& entries, int32_t* count) {
    if (count) *count = int32_t(entries.size());
    if (entries.empty()) return nullptr;
    auto** array = static_cast<tEntry**>(std::malloc(entries.size() * sizeof(tEntry*)));
    if (!array) {
        if (count) *count = 0;
        return nullptr;
    }
    std::memcpy(array, entries.data(), entries.size() * sizeof(tEntry*));
    return array;
}

}  // namespace

cIOccupantFactory* SimHost::FindOccupantFactory(const char* name) {
    cIPluginLoader* loader = GetPluginLoader();
    if (!name || !loader) return nullptr;
    int32_t count = 0;
    cIPlugin** list = loader->GetList(&count);
    cIOccupantFactory* found = nullptr;
    for (int32_t i = 0; i < count && !found; ++i) {
        auto* factory = AnswerOf<cIOccupantFactory>(list[i], IID_OccupantFactory);
        if (!factory) continue;
        const char* factoryName = factory->GetName();
        if (factoryName && std::strcmp(factoryName, name) == 0) found = factory;
    }
    loader->FreeList(list);
    return found;
}

cIOccupantFactory** SimHost::GetOccupantTypeFactories(int32_t* count) {
    std::vector<cIOccupantFactory*> entries;
    for (cIOccupantFactory* factory : mServices.occupantFactories) {
        int32_t types = 0;
        cOccupantData** list = factory->GetOccupantDataList(&types);
        for (int32_t i = 0; list && i < types; ++i) entries.push_back(factory);
        factory->ReleaseList(list);
    }
    return HandOut(entries, count);
}

cOccupantData** SimHost::GetOccupantTypes(int32_t* count) {
    std::vector<cOccupantData*> entries;
    for (cIOccupantFactory* factory : mServices.occupantFactories) {
        int32_t types = 0;
        cOccupantData** list = factory->GetOccupantDataList(&types);
        for (int32_t i = 0; list && i < types; ++i) entries.push_back(list[i]);
        factory->ReleaseList(list);
    }
    return HandOut(entries, count);
}

sMapInfo** SimHost::GetMapCatalogue(int32_t* count) {
    std::vector<sMapInfo*> entries;
    for (cIMapFactory* factory : mServices.mapFactories) {
        int32_t maps = 0;
        sMapInfo** list = factory->GetMapList(&maps);
        for (int32_t i = 0; list && i < maps; ++i) entries.push_back(list[i]);
        factory->FreeMapList(list);
    }
    return HandOut(entries, count);
}

void SimHost::FreeOccupantTypes(void* array) {
    std::free(array);
}

void SimHost::FreeMapCatalogue(sMapInfo** array) {
    std::free(array);
}

// ---- The Packer, the same code the networkers use ---------------------------------------------

bool SimHost::PackObject(cNetObject* object, uint8_t* buffer, int32_t* size, uint32_t mask) {
    if (!size || *size < 0) return false;
    size_t room = size_t(*size);
    bool packed = ::PackObject(object, buffer, &room, mask);
    *size = int32_t(room);
    return packed;
}

bool SimHost::UnpackObject(const uint8_t* packed, uint32_t length, cNetObject* object,
                           uint32_t* customLength) {
    return ::UnpackObject(packed, length, object, customLength);
}

// The record begins with the id: 4 bytes are all a caller can be asked to give.
uint32_t SimHost::GetPackedPlayerID(const uint8_t* packed) {
    return packed ? ::GetPackedPlayerID(packed, 4) : 0;
}

int32_t SimHost::PackPlayer(const sPilotRecord* record, uint8_t* buffer, int32_t* capacity,
                            uint32_t changeFlags) {
    if (!capacity || *capacity < 0) return 0;
    size_t room = size_t(*capacity);
    size_t written = ::PackPlayer(record, buffer, &room, changeFlags);
    if (written) return int32_t(written);
    // Nothing written: the caller learns the capacity that would take the record, which is one
    // byte more than the record since a packed record never fills the buffer's last byte.
    return room ? int32_t(room + 1) : 0;
}

// The caller's record is known to hold the fixed part only, so a blob is never written past it.
void SimHost::UnpackPlayer(const uint8_t* packed, sPilotRecord* record, int32_t length) {
    if (length < 0) return;
    ::UnpackPlayer(packed, size_t(length), record, sizeof(sPilotRecord));
}

uint32_t SimHost::ComparePlayers(const sPilotRecord* a, const sPilotRecord* b) {
    return ::ComparePlayers(a, b);
}
