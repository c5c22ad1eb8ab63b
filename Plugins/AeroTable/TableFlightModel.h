#pragma once
// The table-driven flight model's plug-in object and instances. An instance reads its
// aircraft's description from a folder below the plug-in's folder, without changing the
// process's working folder.
//
// Threads: GetPlugin runs on the host's plug-in load thread; it makes the factory and copies the
// plug-in folder text, both module-wide. Everything else runs on the main thread: the aircraft
// creates, inits, steps once a frame and frees its own instance. The factory and the folder text
// are the only things instances share, and Init only reads the folder. Each instance owns its
// three buffers and its working area (sTableWork), so no flight touches another's; an instance
// is never stepped from two threads.
#include <memory>
#include <string>

#include "Include/FlightModelBuffers.h"
#include "Include/cIFlightModel.h"
#include "Include/cIFlightModelFactory.h"
#include "Plugins/AeroTable/TableModel.h"

inline constexpr GUID CLSID_TableFlightModelFactory = {
    0xE6AA41C7, 0xD861, 0x11D1, {0xA7, 0x7A, 0x00, 0xA0, 0xC9, 0x73, 0xF4, 0x3A}};

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder);

// True when no float field of the state is infinite or not a number; the whole-number fields
// may hold any value.
bool WholeStateFinite(const sFlightState& state);

// "ZELT" or "P51", without regard to case.
bool TableIsType(const char* typeName);

// The aircraft's folder: plug-in folder, a separator and the data path. Empty when the path
// would leave the plug-in's folder, or is longer than the 255 characters its doubled-separator
// form may hold (refused, never cut).
std::string TableAircraftFolder(const char* pluginFolder, const std::string& dataPath);

class cTableFlightModelFactory : public cIFlightModelFactory {
  public:
    explicit cTableFlightModelFactory(cISimHost* host);
    ~cTableFlightModelFactory() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool IsType(const char* typeName) override;
    bool Create(cIFlightModel** out, const char* dataPath) override;
};

class cTableFlightModel : public cIFlightModel {
  public:
    cTableFlightModel(cISimHost* host, float version, const char* dataPath);
    ~cTableFlightModel() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    // False when the folder is not found (no buffers) or the description cannot be flown
    // (zeroed buffers; Step then holds the aircraft).
    bool Init(float xFt, float yFt, float zFt, float headingRad, sFlightControls** controls,
              sFlightState** state, sAirframeData** airframe, int32_t flag) override;
    // Records other than the ones this instance lent are not stepped.
    int32_t Step(float frameS, sFlightControls* controls, sFlightState* state,
                 sAirframeData* airframe) override;
    int32_t Free(sFlightControls** controls, sFlightState** state,
                 sAirframeData** airframe) override;
    void FreeBuffers(sFlightControls** controls, sFlightState** state,
                     sAirframeData** airframe) override;
    bool IsType(const char* typeName) override;
    void GetBuffers(sFlightControls** controls, sFlightState** state,
                    sAirframeData** airframe) override;

    // Test seam: load from these files instead of the aircraft's folder.
    void UseFiles(cDescriptionSource* files) { mFiles = files; }
    const sTableWork& Work() const { return mWork; }

  private:
    bool Place(float xFt, float yFt, float zFt, float headingRad);

    std::string mDataPath;
    cFlightModelBuffers mBuffers;
    sTableWork mWork;
    sFlightState mLastGood{};  // the state as the last step that kept it finite left it
    cDescriptionSource* mFiles = nullptr;
    bool mLoaded = false;
};
