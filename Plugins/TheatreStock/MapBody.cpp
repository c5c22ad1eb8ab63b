// The body lines of a map file: occupants, occupant starts, the players' start lists, wind
// zones and the lens-flare and sun switches. Word 0 chooses the kind, in exact case except for
// the two switches.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "Include/OccupantFamilies.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupant.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Platform/Clock.h"
#include "Platform/Paths.h"
#include "Platform/Random.h"
#include "Plugins/TheatreStock/Map.h"
#include "Plugins/TheatreStock/MapHeader.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

constexpr char kRandWord[] = "RAND";
constexpr char kNoMission[] = ".";
constexpr char kMissionsFolder[] = "Missions";
// rand() scaled to whole degrees (0..360), to a speed (0..5) and to the 0..100 m offset from a
// parent.
constexpr double kRandToDegrees = 0.010986663;
constexpr double kRandToSpeed = 0.00015259255;
constexpr double kRandToOffsetWu = 3.1250954;
constexpr double kRandToUnit = 1.0 / 32767.0;

std::time_t (*gSeedClock)() = [] { return std::time(nullptr); };

// Every RAND word draws afresh from the current second, so words read in one second agree.
int SeededRand() {
    random_srand(uint32_t(gSeedClock()));
    return random_rand();
}

int32_t Metres(const char* word) {
    return DataClamped(int64_t(DataWhole(word)) * kWuPerMetre);
}
int32_t Degrees(const char* word) {
    return DataClamped(int64_t(DataWhole(word)) * kAuPerDegree);
}
int32_t MetresReal(const char* word) {
    return DataMetresToWu(DataNumber(word));
}
bool IsRand(const char* word) {
    return nocase_equal(word, kRandWord);
}

// Leading blanks go and runs of blanks become one; the line ends at its line break.
std::string CompressBlanks(const char* line) {
    std::string out;
    for (const char* at = line; *at && *at != '\n' && *at != '\r'; ++at) {
        if (*at == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += *at;
    }
    return out;
}

}  // namespace

void cMap::SetSeedClockForTest(std::time_t (*clock)()) {
    gSeedClock = clock ? clock : [] { return std::time(nullptr); };
}

void cMap::ReadBody(cDataLineReader* reader, const std::string& mapFile) {
    mMissingFamilies.clear();
    char line[kMapLineChars];
    while (reader->Next(line, sizeof line)) HandleBodyLine(line);
    ReportMissingFamilies(mapFile);
}

void cMap::ReportMissingFamilies(const std::string& mapFile) {
    constexpr size_t kTypesNamed = 6;
    for (const auto& [family, types] : mMissingFamilies) {
        const char* module = OccupantFamilyModule(family.c_str());
        if (!module) continue;
        std::string named;
        for (size_t i = 0; i < types.size() && i < kTypesNamed; ++i)
            named += (i ? ", " : "") + types[i];
        if (types.size() > kTypesNamed) named += ", ...";
        const std::string problem =
            std::string(paths_resolve(module).empty() ? "missing" : "not loaded") + ": the map " +
            mapFile + " places " + family + " occupants (" + named +
            ") that only it offers, and they are left out";
        mHost->ReportDataFile(module, problem.c_str(), true);
    }
}

void cMap::HandleBodyLine(const char* line) {
    const std::string text = CompressBlanks(line);
    if (text.empty() || text[0] == '/') return;
    // Only the first fifteen words are read; none past word 13 means anything.
    cDataWords words(text.c_str());
    const char* kind = words[0];
    if (std::strcmp(kind, "OCCUPANT:") == 0) {
        HandleOccupantLine(words);
    } else if (nocase_equal(kind, "LENSFLARE:")) {
        mLensFlare = DataWhole(words[1]) != 0;
    } else if (nocase_equal(kind, "LITSUN:")) {
        mHost->SetupSun(0, 0, DataWhole(words[1]) != 0 ? "LIT" : "NOTLIT");
    } else if (std::strcmp(kind, "OCCUPANTSTARTINGPOSITION:") == 0) {
        HandleOccupantStartLine(words);
    } else if (std::strcmp(kind, "PLAYERSTARTINGPOSITION:") == 0) {
        HandlePlayerStartLine(words);
    } else if (std::strcmp(kind, "WIND:") == 0) {
        HandleWindLine(words);
    }
}

void cMap::HandleOccupantStartLine(const cDataWords& words) {
    auto start = std::make_unique<sOccupantStart>();
    DataCopyText(start->name, words[1]);
    DataCopyText(start->factoryType, words[2]);
    DataCopyText(start->group, words[3]);
    start->position = sVector{MetresReal(words[4]), MetresReal(words[5]), MetresReal(words[6])};
    // The angles of these lines take the metre factor, not the degree factor.
    start->angles = sAspect{MetresReal(words[7]), MetresReal(words[8]), MetresReal(words[9])};
    start->used = false;
    mOccupantStarts.push_back(std::move(start));
}

void cMap::HandlePlayerStartLine(const cDataWords& words) {
    const char* name = words[1];
    const int32_t index = GetRouteLength(name);
    sVector position{Metres(words[2]), Metres(words[3]), Metres(words[4])};
    const sAspect angles{Degrees(words[5]), Degrees(words[6]), Degrees(words[7])};
    mHost->UpdateTerrain(&position);
    const int32_t ground = mHost->GetTerrainHeight(position.x, position.z, 0);
    // One unit above the ground, not on it.
    if (position.y < ground) position.y = ground + 1;
    SetRoutePoint(name, index, &position, &angles);
}

void cMap::HandleWindLine(const cDataWords& words) {
    auto zone = std::make_unique<sWindZone>();
    zone->host = mHost;
    zone->boxMin = sVector{Metres(words[1]), Metres(words[2]), Metres(words[3])};
    zone->boxMax = sVector{Metres(words[4]), Metres(words[5]), Metres(words[6])};
    int32_t angles[3] = {Degrees(words[7]), Degrees(words[8]), Degrees(words[9])};
    float speed = float(DataNumber(words[10]));
    int32_t rates[3] = {Degrees(words[11]), Degrees(words[12]), Degrees(words[13])};
    auto randomDegrees = [] { return int32_t(SeededRand() * kRandToDegrees) * kAuPerDegree; };
    for (int i = 0; i < 3; ++i) {
        if (IsRand(words[7 + i])) angles[i] = randomDegrees();
    }
    if (IsRand(words[10])) speed = float(SeededRand() * kRandToSpeed);
    for (int i = 0; i < 3; ++i) {
        if (IsRand(words[11 + i])) rates[i] = randomDegrees();
    }
    zone->initial = sAspect{angles[0], angles[1], angles[2]};
    zone->ratePerS = sAspect{rates[0], rates[1], rates[2]};
    zone->speed = speed;
    zone->createdMs = int32_t(clock_ms());
    zone->lastVector = sVector{0, 0, 0};
    mWindZones.push_back(std::move(zone));
}

void cMap::HandleOccupantLine(const cDataWords& words) {
    if (!mSessionHost || !mWorld) return;
    cIOccupantFactory* factory = FindOccupantFactory(words[1]);
    if (!factory) {
        std::string family = words[1];
        for (char& c : family) c = char(std::toupper(static_cast<unsigned char>(c)));
        std::vector<std::string>& types = mMissingFamilies[family];
        if (std::find(types.begin(), types.end(), words[2]) == types.end())
            types.emplace_back(words[2]);
        return;
    }
    sVector position{Metres(words[4]), Metres(words[5]), Metres(words[6])};
    sAspect angles{Degrees(words[7]), Degrees(words[8]), Degrees(words[9])};
    const sVector velocity{0, 0, 0};
    sOccupantStart* taken = nullptr;

    const size_t starts = mOccupantStarts.size();
    if (IsRand(words[11]) && starts > 0) {
        size_t k = size_t(SeededRand() * kRandToUnit * double(starts) + 0.5);
        if (k >= starts) k = 0;
        // Circularly from the start after k, ending with k itself.
        for (size_t step = 1; step <= starts && !taken; ++step) {
            sOccupantStart* start = mOccupantStarts[(k + step) % starts].get();
            if (!start->used && nocase_equal(start->group, words[13]) &&
                nocase_equal(start->factoryType, words[1]))
                taken = start;
        }
        if (taken) {
            position = taken->position;
            angles = taken->angles;
            taken->used = true;
        }
    }

    const uint32_t parentId = uint32_t(DataWhole(words[12]));
    cIOccupant* parent = parentId ? mWorld->FindOccupant(parentId) : nullptr;
    if (parent) {
        // Behind the parent at its type's spawn distance: the unit vector is taken at 1024 so
        // the distance in metres comes out in world units.
        sVector v{0, 0, kWuPerMetre};
        mHost->PushMatrix(parent->GetTransform());
        mHost->RotateVectorInverse(&v, &v);
        mHost->PopMatrix();
        const cOccupantData* data = parent->GetOccupantData();
        const double distance = data ? double(data->mSpawnDistance) : 0.0;
        const int32_t backX = DataClamped(int64_t(-(double(v.x) * distance)));
        const int32_t backZ = DataClamped(int64_t(-(double(v.z) * distance)));
        const int32_t a = int32_t(random_rand() * kRandToOffsetWu);
        const int32_t b = int32_t(random_rand() * kRandToOffsetWu);
        const sVector* at = parent->GetPosition();
        if (at) {
            position = sVector{DataClamped(int64_t(at->x) + backX + a), at->y,
                               DataClamped(int64_t(at->z) + backZ + b)};
        }
        if (const sAspect* parentAngles = parent->GetRotation()) angles = *parentAngles;
        if (taken) taken->used = false;
    }

    mHost->UpdateTerrain(&position);
    const int32_t ground = mHost->GetTerrainHeight(position.x, position.z, 0);
    if (position.y < ground) position.y = ground;

    cINetworker* networker = mHost->GetNetworker();
    uint32_t netId = networker ? networker->GetNextObjectID() : 0;
    const int32_t fixedId = DataWhole(words[3]);
    if (fixedId != 0) netId = uint32_t(fixedId);
    if (netId == 0 || netId == 0xFFFFFFFFu) return;  // no id to give it
    // An id live in the world, or one marked as destroyed for good, is not made again.
    if (mWorld->Contains(netId) || mWorld->HasId(netId)) return;

    const GUID factoryId = factory->GetIIDGUID();
    cIOccupant* occupant =
        mWorld->CreateOccupant(0, words[2], &position, &angles, &velocity, &factoryId, &factoryId,
                               netId, uint32_t(mHost->GetLocalUserId()));
    if (!occupant) return;

    const char* mission = words[10];
    if (mission[0] && !nocase_equal(mission, kNoMission) && paths_confined(mission)) {
        // A mission found from the working folder is taken from the plug-in folder; any other
        // from the plug-in's mission folder.
        const bool here = !paths_resolve(mission).empty();
        const std::string path =
            here ? DataPath(mPluginFolder.c_str(), mission)
                 : DataPath(DataPath(mPluginFolder.c_str(), kMissionsFolder).c_str(), mission);
        occupant->SetMissionFile(path.c_str());
    }
    occupant->NotifyNetworkOfCreation();
}
