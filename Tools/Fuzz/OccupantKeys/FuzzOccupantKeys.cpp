// libFuzzer entry over the ".OCC" lines that the ship, ground and projectile factories read for
// themselves. The first byte's low two bits pick the factory (0 ships, 1 ground units, 2 and 3
// projectiles); the rest is the type file FUZZ.OCC, read through the host's coded text-file
// service: as plain text, or with bit 2 set written in the coded form, as the game's own files
// are, and read through the real service. The type is then made into an occupant (released at
// once), and the values the factory kept are read.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "Include/cIOccupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitMissile/ProjectileFactory.h"
#include "Plugins/UnitShip/ShipFactory.h"
#include "Plugins/UnitVehicle/GroundFactory.h"
#include "SimHost/CodedTextFile.h"
#include "Tools/Fuzz/Replay/FuzzScratch.h"
#include "tests/support/FakeCodedFiles.h"

namespace {

volatile int64_t gSink;

// Reads the type and makes one occupant of it.
cOccupantData* ReadAndMake(cOccupantFactory* factory) {
    cOccupantData* data = factory->GetOccupantData("FUZZ");
    if (!data) return nullptr;
    data->ReadResource();
    cIOccupant* made = nullptr;
    if (factory->Create(&made, "FUZZ") && made) made->Release();
    return data;
}

// The host with the game's own coded text-file service in place of the plain stand-in.
class cCodedFilesHost : public cFilesHost {
  public:
    cICodedTextFile* GetCodedFileService() override { return &mCoded; }
    cCodedTextFile mCoded;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::cScratch scratch;
    static cFilesHost plainHost;
    static cCodedFilesHost codedHost;
    if (size == 0) return 0;
    const bool coded = (data[0] & 4) != 0;
    cFilesHost& host = coded ? codedHost : plainHost;
    const std::filesystem::path types = scratch.Path() / "types";
    std::error_code ignored;
    std::filesystem::remove_all(types, ignored);
    std::filesystem::create_directory(types);
    if (coded)
        scratch.WriteCoded("types/FUZZ.OCC", data + 1, size - 1);
    else
        scratch.Write("types/FUZZ.OCC", data + 1, size - 1);
    const std::string folder = types.string();
    switch (data[0] & 3) {
        case 0: {
            cShipFactory ships(&host, folder.c_str());
            if (cOccupantData* type = ReadAndMake(&ships)) {
                const float interval = ships.LaunchInterval(type);
                fuzz::Require(!std::isnan(interval));
                gSink = int64_t(interval > 0 && interval < 1e9f ? interval : 0);
            }
            break;
        }
        case 1: {
            cGroundFactory ground(&host, folder.c_str());
            if (cOccupantData* type = ReadAndMake(&ground)) {
                const sTurretLimits* limits = ground.LimitsFor(type);
                gSink = int64_t(limits->pitchMin) + limits->pitchMax + limits->headingMin +
                        limits->headingMax;
            }
            break;
        }
        default: {  // 2 and 3
            cProjectileFactory projectiles(&host, folder.c_str());
            if (cOccupantData* type = ReadAndMake(&projectiles)) {
                if (const sVector* v = projectiles.MuzzleVelocity(type))
                    gSink = int64_t(v->x) + v->y + v->z;
            }
            break;
        }
    }
    return 0;
}
