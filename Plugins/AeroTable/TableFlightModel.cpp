#include "Plugins/AeroTable/TableFlightModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <new>

#include "Include/Units.h"
#include "Include/PluginEntry.h"
#include "Include/Units.h"
#include "Include/cISimHost.h"
#include "Platform/Paths.h"
#include "Plugins/AeroTable/DescriptionSource.h"
#include "Platform/NoCase.h"

namespace {

constexpr size_t kMaxFolderChars = 255;
constexpr float kGroundStartFt = 6.0f;
// The wheels' springs and dampers are stiff: near the ground no sub-step is longer than at 50
// frames a second, so a slow machine's long frames roll the aircraft as a fast one's do.
constexpr float kGroundSubStepS = 0.01f;
constexpr int32_t kMaxSubSteps = 100;
constexpr float kFullAuthorityKnots = 200.0f;
constexpr float kNoAuthorityKnots = 650.0f;
constexpr float kAuthorityPerKnot = 0.0022222223f;  // 1 / (650 - 200)

bool Finite(const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}

// The fields the aircraft reads back into the world.
bool StateFinite(const sFlightState& s) {
    const float angles[3] = {s.pitchRad, s.rollRad, s.headingRad};
    return Finite(s.position, 3) && Finite(s.velocity, 3) && Finite(s.bodyVelocity, 3) &&
           Finite(angles, 3) && Finite(s.rotation, 9);
}

struct sIntegerSpan {
    size_t offset;
    size_t bytes;
};
#define VANTOREL_INTEGERS(field) \
    { offsetof(sFlightState, field), sizeof(sFlightState::field) }
// The state's whole-number fields: any bit pattern is a value there (a -1 sentinel has every
// exponent bit set), so only the floats between them are tested.
constexpr sIntegerSpan kIntegerFields[] = {
    VANTOREL_INTEGERS(work0),       VANTOREL_INTEGERS(work116),       VANTOREL_INTEGERS(work204),
    VANTOREL_INTEGERS(stallState),  VANTOREL_INTEGERS(engineRunning), VANTOREL_INTEGERS(work372),
    VANTOREL_INTEGERS(work384),     VANTOREL_INTEGERS(work548),       VANTOREL_INTEGERS(work572),
    VANTOREL_INTEGERS(contactMask), VANTOREL_INTEGERS(work580),       VANTOREL_INTEGERS(work624),
    VANTOREL_INTEGERS(work648),     VANTOREL_INTEGERS(wheelContact),  VANTOREL_INTEGERS(highGear),
    VANTOREL_INTEGERS(work816),     VANTOREL_INTEGERS(work824),
};
#undef VANTOREL_INTEGERS

constexpr size_t kStateWords = sizeof(sFlightState) / sizeof(uint32_t);
static_assert(sizeof(sFlightState) % sizeof(uint32_t) == 0);

struct sFloatWords {
    bool isFloat[kStateWords];
};

constexpr sFloatWords FloatWords() {
    sFloatWords words{};
    for (bool& word : words.isFloat) word = true;
    for (const sIntegerSpan& span : kIntegerFields) {
        for (size_t b = span.offset; b < span.offset + span.bytes; b += sizeof(uint32_t))
            words.isFloat[b / sizeof(uint32_t)] = false;
    }
    return words;
}

constexpr sFloatWords kFloatWords = FloatWords();

}  // namespace

// Every float field, by its bits: a float is not finite when its exponent bits are all set.
bool WholeStateFinite(const sFlightState& s) {
    constexpr uint32_t kExponent = 0x7f800000u;
    uint32_t words[kStateWords];
    std::memcpy(words, &s, sizeof words);
    uint32_t broken = 0;
    for (size_t i = 0; i < kStateWords; ++i)
        broken |= uint32_t(kFloatWords.isFloat[i] && (words[i] & kExponent) == kExponent);
    return broken == 0;
}

namespace {

// The description files (by path) whose load failed in this process. Main thread only.
std::set<std::string>& FailedFolders() {
    static std::set<std::string> failed;
    return failed;
}

// Two sub-steps a frame in the air; near the ground as many as keep each one short.
int32_t SubSteps(const sFlightControls& c, const sFlightState& s, const sAirframeData& af,
                 float smoothedS) {
    const bool touching =
        s.wheelContact[0] || s.wheelContact[1] || s.wheelContact[2] || s.contactMask != 0;
    const float reach = af.spanFt + std::fabs(s.velocity[2]) * smoothedS;
    if (!touching && !(s.position[2] - c.ground[0].elevationFt < reach)) return 2;
    return int32_t(std::clamp(std::ceil(smoothedS / kGroundSubStepS), 2.0f, float(kMaxSubSteps)));
}

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cTableFlightModelFactory>(host, pluginFolder, IID_SimHost,
                                                 ePluginFolderCopy::kAfterCreate);
}

bool TableIsType(const char* typeName) {
    return typeName && (nocase_equal(typeName, "ZELT") || nocase_equal(typeName, "P51"));
}

std::string TableAircraftFolder(const char* pluginFolder, const std::string& dataPath) {
    if (!pluginFolder || !paths_confined(dataPath)) return {};
    std::string folder = std::string(pluginFolder) + "\\" + dataPath;
    size_t doubled = folder.size();
    for (char c : folder) doubled += c == '\\' ? 1 : 0;
    if (doubled > kMaxFolderChars) return {};
    return folder;
}

// The factory holds its host without a reference: the host outlives every plug-in object.
cTableFlightModelFactory::cTableFlightModelFactory(cISimHost* host) {
    mOwner = host;
    mGUID = CLSID_TableFlightModelFactory;
    mVersion = host ? host->GetVersion() : 0.0f;
}

cTableFlightModelFactory::~cTableFlightModelFactory() {
    PluginEntryForget(this);
}

int32_t cTableFlightModelFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_FlightModelFactory, IID_TableFlightModelFactory, IID_Plugin});
}

bool cTableFlightModelFactory::IsType(const char* typeName) {
    return TableIsType(typeName);
}

bool cTableFlightModelFactory::Create(cIFlightModel** out, const char* dataPath) {
    if (!out) return false;
    *out = new (std::nothrow) cTableFlightModel(mOwner, mVersion, dataPath);
    return *out != nullptr;
}

cTableFlightModel::cTableFlightModel(cISimHost* host, float version, const char* dataPath)
    : mDataPath(dataPath ? dataPath : "") {
    mOwner = host;
    mVersion = version;
    if (mOwner) mOwner->AddRef();
}

cTableFlightModel::~cTableFlightModel() {
    if (mOwner) mOwner->Release();
}

int32_t cTableFlightModel::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_FlightModel, IID_TableFlightModel, IID_Plugin});
}

bool cTableFlightModel::Init(float xFt, float yFt, float zFt, float headingRad,
                             sFlightControls** controls, sFlightState** state,
                             sAirframeData** airframe, int32_t flag) {
    (void)flag;
    mLoaded = false;
    mBuffers.Release();
    std::unique_ptr<cFolderSource> folder;
    cDescriptionSource* files = mFiles;
    if (!files) {
        const std::string name =
            TableAircraftFolder(PluginFolder<cTableFlightModelFactory>(), mDataPath);
        const std::filesystem::path path =
            name.empty() ? std::filesystem::path{} : paths_resolve(name);
        // The data path comes from the type's data: a linked folder must stay in the plug-in's.
        const std::filesystem::path own =
            path.empty() ? std::filesystem::path{}
                         : paths_resolve(PluginFolder<cTableFlightModelFactory>());
        if (path.empty() || !paths_is_directory(path) || own.empty() || !paths_inside(own, path)) {
            mBuffers.HandOut(controls, state, airframe);
            return false;
        }
        folder = std::make_unique<cFolderSource>(path);
        files = folder.get();
    }
    if (!mBuffers.Allocate()) {
        mBuffers.HandOut(controls, state, airframe);
        return false;
    }
    mBuffers.HandOut(controls, state, airframe);
    mWork = sTableWork{};
    sFlightControls& c = *mBuffers.Controls();
    sFlightState& s = *mBuffers.State();
    sAirframeData& af = *mBuffers.Airframe();
    // A folder whose data failed is not read again: the aircraft asks once a frame, and the
    // player needs the reason once.
    const std::string where = folder ? files->Where("FM.dat") : std::string{};
    const bool failedBefore = !where.empty() && FailedFolders().count(where) != 0;
    TakeDescriptionProblem();
    TakeSubFileProblems();
    const bool loaded = !failedBefore && RunTableModel(*files, mWork, c, s, af, kModeLoad) == 0;
    // A sub-file left out of the aircraft: named once for the run, however many load it.
    for (const sSubFileProblem& p : TakeSubFileProblems()) {
        if (mOwner)
            mOwner->ReportDataFile(p.file.c_str(), p.problem.c_str(), true);
        else
            std::fprintf(stderr, "AeroTable: %s: %s\n", p.file.c_str(), p.problem.c_str());
    }
    if (!loaded) {
        // One line names the file and what is wrong with it (the reader's, when it said one);
        // the player's notice is that same line.
        std::string line = TakeDescriptionProblem();
        if (!where.empty() && FailedFolders().insert(where).second) {
            if (line.empty()) {
                line = where + ": the flight data did not load (the file and its record " +
                       "FM.bdr are missing or cannot be read)";
                std::fprintf(stderr, "AeroTable: %s\n", line.c_str());
            }
            if (mOwner) mOwner->ShowDataNotice(line.c_str());
        }
        // Zeroed buffers stay handed out, as the aircraft expects, but nothing steps them.
        c = sFlightControls{};
        s = sFlightState{};
        af = sAirframeData{};
        return false;
    }
    if (!Place(xFt, yFt, zFt, headingRad)) return false;
    mLoaded = true;
    return true;
}

bool cTableFlightModel::Place(float xFt, float yFt, float zFt, float headingRad) {
    sFlightControls& c = *mBuffers.Controls();
    sFlightState& s = *mBuffers.State();
    sAirframeData& af = *mBuffers.Airframe();
    const int32_t worldX = ToWholeUnits(0.5 - double(ToWholeUnits(double(yFt) * kWuPerFoot)));
    const int32_t worldZ = ToWholeUnits(double(ToWholeUnits(double(xFt) * kWuPerFoot)) + 0.5);
    float terrainFt = 0.0f;
    float normal[3] = {0.0f, 0.0f, 1.0f};
    if (mOwner) {
        terrainFt = float(mOwner->GetTerrainHeight(worldX, worldZ, 0) * kFeetPerWu);
        sVector n{0, 4096, 0};
        mOwner->GetTerrainInfo(worldX, worldZ, 1, &n);
        normal[0] = float(n.z) / 4096.0f;
        normal[1] = float(-n.x) / 4096.0f;
        normal[2] = float(n.y) / 4096.0f;
    }
    const bool airborne = zFt - terrainFt >= kGroundStartFt;
    s.position[0] = xFt;
    s.position[1] = yFt;
    s.position[2] = airborne ? zFt : zFt + kGroundStartFt;
    s.headingRad = headingRad;
    s.pitchRad = s.rollRad = 0.0f;
    s.tasKnots = airborne ? 200.0f : 0.0f;
    for (int32_t leg = 0; leg < kGearLegs; ++leg) {
        s.gearExtension[leg] = airborne ? 0.0f : 1.0f;
        c.gearLever[leg] = airborne ? 0 : 1;
        if (!airborne) {
            c.ground[leg].elevationFt = terrainFt;
            for (int i = 0; i < 3; ++i) c.ground[leg].normal[i] = normal[i];
        }
    }
    if (!airborne) {
        for (int i = 0; i < 3; ++i) s.bodyAirVelocity[i] = s.bodyVelocity[i] = s.velocity[i] = 0.0f;
    }
    c.elevatorTrim = c.aileronTrim = c.rudderTrim = 0;
    c.engineSwitch[0] = airborne ? 1 : 0;
    c.throttle[0] = 0.0f;
    c.superchargerGear[0] = 2;
    c.flapCommandDeg = 0.0f;
    c.fuelTank[0] = 0;
    c.propRpmSetting[0] = 3000;
    cMemorySource none;
    RunTableModel(none, mWork, c, s, af, kModeSettle);
    if (!airborne) {
        for (int i = 0; i < 3; ++i) s.bodyAirVelocity[i] = s.bodyVelocity[i] = s.velocity[i] = 0.0f;
    }
    mLastGood = s;
    return StateFinite(s);
}

int32_t cTableFlightModel::Step(float frameS, sFlightControls* controls, sFlightState* state,
                                sAirframeData* airframe) {
    if (!mLoaded || !mBuffers.Owns(controls, state, airframe)) return 0;
    if (!std::isfinite(frameS) || frameS < 0.0f) frameS = 0.0f;
    // A frame of no time still smooths toward zero; the sub-step is never allowed to vanish.
    mWork.smoothedS = std::max((frameS + 15.0f * mWork.smoothedS) / 16.0f, 1e-4f);
    // A state that stopped being a number between steps (written from outside) is taken back to
    // the last good one, so the aircraft goes on from there instead of hanging.
    if (WholeStateFinite(*state))
        mLastGood = *state;
    else
        *state = mLastGood;
    const int32_t subSteps = SubSteps(*controls, *state, *airframe, mWork.smoothedS);
    mWork.h = mWork.smoothedS / float(subSteps);
    if (state->tasKnots > kFullAuthorityKnots) {
        // Past the speed where the stick has no authority left it stays at none, never reversed.
        const float scale =
            std::max((kNoAuthorityKnots - state->tasKnots) * kAuthorityPerKnot, 0.0f);
        controls->aileron = ToWholeUnits(double(controls->aileron) * scale);
        controls->elevator = ToWholeUnits(double(controls->elevator) * scale);
    }
    cMemorySource none;
    int32_t result = 0;
    for (int32_t i = 0; i < subSteps; ++i)
        result = RunTableModel(none, mWork, *controls, *state, *airframe, kModeSubStep);
    // Nothing that is not a number reaches the world: a step that broke is undone.
    if (!WholeStateFinite(*state)) {
        *state = mLastGood;
        return 0;
    }
    return result;
}

int32_t cTableFlightModel::Free(sFlightControls** controls, sFlightState** state,
                                sAirframeData** airframe) {
    if (mBuffers.Controls()) {
        cMemorySource none;
        RunTableModel(none, mWork, *mBuffers.Controls(), *mBuffers.State(), *mBuffers.Airframe(),
                      kModeRelease);
    }
    mLoaded = false;
    mBuffers.FreeFor(controls, state, airframe);
    return 0;
}

void cTableFlightModel::FreeBuffers(sFlightControls** controls, sFlightState** state,
                                    sAirframeData** airframe) {
    mLoaded = false;
    mBuffers.FreeFor(controls, state, airframe);
}

bool cTableFlightModel::IsType(const char* typeName) {
    return TableIsType(typeName);
}

void cTableFlightModel::GetBuffers(sFlightControls** controls, sFlightState** state,
                                   sAirframeData** airframe) {
    mBuffers.HandOut(controls, state, airframe);
}
