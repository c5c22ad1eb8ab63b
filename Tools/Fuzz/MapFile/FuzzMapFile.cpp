// libFuzzer entry over the map plug-in's files. The first byte picks the file: bit 0 clear the
// ".MAP" file (the rest is the file; the catalogue reads its header, the map in play its body
// while setting up the world, as the session host with one aircraft factory), set
// "TILETYPE.DAT" beside a plain map (the rest is the file; the ground kind is then asked at
// points of every turn and mirror). With bit 2 set the file is written in the coded form, as the
// game's own files are, and read through the host's real coded text-file service.
// Besides crashes it traps when the catalogue's texts lose their terminator.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Include/sMapInfo.h"
#include "Plugins/TheatreStock/Map.h"
#include "Plugins/TheatreStock/MapCatalogue.h"
#include "SimHost/CodedTextFile.h"
#include "Tools/Fuzz/Replay/FuzzScratch.h"
#include "Tools/Fuzz/Replay/SayingHost.h"
#include "tests/Plugins/TheatreStock/MapFakes.h"
#include "tests/Plugins/TheatreStock/RecordingMapHost.h"

namespace {

volatile int64_t gSink;

void RequireText(const char* text, size_t capacity) {
    fuzz::Require(std::memchr(text, 0, capacity) != nullptr);
}

void CheckRecord(const sMapInfo& r) {
    RequireText(r.name, sizeof r.name);
    RequireText(r.description, sizeof r.description);
    RequireText(r.mapPic, sizeof r.mapPic);
    RequireText(r.nextMap, sizeof r.nextMap);
    RequireText(r.terrainTextureDir, sizeof r.terrainTextureDir);
    fuzz::Require(r.typeCount >= 0 && r.typeCount <= kMapListEntries);
    fuzz::Require(r.occupantSelectCount >= 0 && r.occupantSelectCount <= kMapListEntries);
    for (int i = 0; i < r.typeCount; ++i) RequireText(r.types[i], sizeof r.types[i]);
}

// The queries the game mode, the aircraft and the front end ask of a set-up map.
void AskTheMap(cMap* map) {
    int64_t sum = int64_t(map->GetRouteLength("ALLIED")) + map->GetRouteLength("AXIS");
    for (int32_t i = -1; i <= 2; ++i) {
        if (sRoutePoint* p = map->GetRoutePoint("ALLIED", i)) sum += p->position.y;
    }
    const sVector points[] = {{0, 0, 0}, {1024000, 512, -1024000}, {INT32_MIN, 0, INT32_MAX}};
    for (const sVector& p : points) {
        if (sVector* wind = map->GetWindVector(map->FindWindZone(&p))) sum += wind->x;
    }
    char callsign[16];
    sum += map->GetFreeCallsign("RED", callsign, sizeof callsign);
    RequireText(callsign, sizeof callsign);
    sum += map->GetTimeLeft();
    char factory[64] = "AIRCRAFT";
    char occupant[64] = "P51D";
    uint16_t factoryCapacity = sizeof factory, occupantCapacity = sizeof occupant;
    map->ChooseSpawn("ALLIED", factory, &factoryCapacity, occupant, &occupantCapacity);
    RequireText(factory, sizeof factory);
    RequireText(occupant, sizeof occupant);
    gSink = sum;
}

void AskTheGround(cMap* map, cRecordingMapHost* host) {
    int64_t sum = 0;
    const int32_t span = 4 * host->tileSize;
    for (int32_t id = 0; id <= 34; ++id) {
        // Every turn, with and without the mirror.
        for (int32_t bits : {0, 0x200, 0x4000, 0x8000, 0xC200}) {
            host->textureId = [id, bits](int32_t, int32_t) { return id == 0 ? -1 : id | bits; };
            for (int32_t x : {0, span / 3, span - 1, span, -1, INT32_MIN})
                for (int32_t z : {0, span / 2, span - 1, INT32_MAX, -span})
                    sum += map->GetTileKind(x, z);
        }
    }
    gSink = sum;
}

// The map host with the game's own coded text-file service in place of the plain stand-in.
class cCodedMapHost : public cRecordingMapHost {
  public:
    cICodedTextFile* GetCodedFileService() override { return &mCoded; }
    cCodedTextFile mCoded;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::cScratch scratch;
    if (size < 1) return 0;
    const uint8_t kind = data[0] & 1;
    const bool coded = (data[0] & 4) != 0;
    auto write = [&](const char* name, const uint8_t* bytes, size_t count) {
        if (coded)
            scratch.WriteCoded(name, bytes, count);
        else
            scratch.Write(name, bytes, count);
    };
    std::filesystem::remove(scratch.Path() / "FF01.MAP");
    std::filesystem::remove(scratch.Path() / "TILETYPE.DAT");
    if (kind == 0) {
        write("FF01.MAP", data + 1, size - 1);
    } else {
        static const char kPlain[] = "NAME: Plain\nTYPE: FREEFORALL\n";
        write("FF01.MAP", reinterpret_cast<const uint8_t*>(kPlain), sizeof kPlain - 1);
        write("TILETYPE.DAT", data + 1, size - 1);
    }

    fuzz::cSayingHost<cCodedMapHost> codedHost;
    fuzz::cSayingHost<cRecordingMapHost> plainHost;
    cRecordingMapHost& host = coded ? static_cast<cRecordingMapHost&>(codedHost) : plainHost;
    cMapTestWorld world;
    cMapTestWorldService service{&world};
    cMapTestNetworker networker;
    cMapTestLoader loader;
    cMapTestFactory aircraft{"AIRCRAFT", kAircraftIid};
    aircraft.AddType("P51D", {"ALLIED"});
    loader.plugins = {&aircraft};
    host.worldService = &service;
    host.networker = &networker;
    host.loader = &loader;
    host.height = [](int32_t x, int32_t) { return x & 0xFFFF; };

    {
        cMapList catalogue(&host, scratch.Path().string().c_str());
        int32_t count = 0;
        sMapInfo** list = catalogue.GetMapList(&count);
        for (int32_t i = 0; i < count; ++i) CheckRecord(*list[i]);
        catalogue.FreeMapList(list);
        cIMap* made = nullptr;
        if (!catalogue.Create(&made, "FF01")) return 0;
        cMap* map = static_cast<cMap*>(made);
        map->SetUpWorld();
        if (kind == 0)
            AskTheMap(map);
        else
            AskTheGround(map, &host);
        map->Release();
    }
    fuzz::Require(loader.listsOut == 0 && world.listsOut == 0);
    return 0;
}
