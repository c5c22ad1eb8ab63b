#pragma once
// Every map (scenario) the map plug-ins found, as the host's records, kept from start-up to
// shut-down and asked about by index; plus the player's selection and the default from which
// the scenario to fly next is worked out. Map names from the network or the options files are
// only ever keys into this catalogue, never paths.
#include <cstdint>
#include <string>

#include "Plugins/FrontEnd/Kit/Singleton.h"
#include "Plugins/FrontEnd/Kit/WideText.h"

struct sMapInfo;

class cScenarioCatalog : public cSingleton<cScenarioCatalog> {
  public:
    virtual ~cScenarioCatalog();

    int32_t GetCount() const { return mCount; }
    const sMapInfo* GetRecord(int32_t index) const;  // null outside the catalogue
    bool GetName(int32_t index, std::string* out) const;
    bool GetFolder(int32_t index, std::string* out) const;
    bool GetMapPicture(int32_t index, std::string* out) const;
    bool GetKneeMap(int32_t index, std::string* out) const;
    bool GetNextMap(int32_t index, std::string* out) const;
    bool GetKillLimit(int32_t index, int32_t* out) const;
    bool GetDisplayName(int32_t index, cWideText* out) const;
    // Exact case. A map that cannot be flown has no type: it is offered nowhere.
    bool HasType(int32_t index, const std::string& type, bool* has) const;
    bool GetProblem(int32_t index, std::string* out) const;  // empty: the map can be flown
    bool SupportsMode(int32_t index, int32_t mode, bool* supports) const;      // 0/1
    bool SupportsSide(int32_t index, int32_t side, bool* supports) const;      // 0/1
    bool SupportsGameType(int32_t index, int32_t type, bool* supports) const;  // 0/1/2
    // Whether the map's own file names that solo mode and side, also when the map is refused:
    // a page that does not offer it can then say why.
    bool NamesSoloGame(int32_t index, int32_t mode, int32_t side, bool* names) const;
    bool AllowsOccupant(int32_t index, const std::string& typeName, bool* allows) const;
    bool FindByName(const std::string& mapName, bool* found, int32_t* index) const;
    bool FindNextScenario(int32_t index, bool* found, int32_t* next) const;

    bool SelectScenario(bool check, const std::string& mapName);
    bool SetDefaultScenario(bool check, const std::string& mapName);
    bool GetSelection(bool* confirmed, std::string* name, int32_t* value) const;
    void SetSelectionValue(int32_t value) { mSelectionValue = uint8_t(value); }
    bool GetBriefing(int32_t side, cWideText* out) const;
    bool GetScenarioToFly(bool* found, std::string* name, bool* nextFound,
                          std::string* nextName) const;

  private:
    friend class cSingleton<cScenarioCatalog>;
    cScenarioCatalog();

    sMapInfo** mRecords = nullptr;
    int32_t mCount = 0;
    bool mSelected = false;
    std::string mSelection;
    uint8_t mSelectionValue = 0;
    bool mDefaultConfirmed = false;
    std::string mDefault;
};
