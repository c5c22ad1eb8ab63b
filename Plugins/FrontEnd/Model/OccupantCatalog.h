#pragma once
// Every occupant type of every occupant plug-in, as the host's type records, indexed by folder
// and NAME; and the loadout choices of the four weapon families, each a fixed table of ".LO"
// files that the type's current loadout is read from and written into.
#include <cstdint>
#include <map>
#include <string>

#include "Plugins/FrontEnd/Kit/Singleton.h"
#include "Plugins/FrontEnd/Kit/WideText.h"

class cOccupantData;

enum class eLoadoutFamily : int32_t { kGun = 0, kBomb = 1, kTorpedo = 2, kRocket = 3 };
inline constexpr int32_t kLoadoutFamilies = 4;
inline constexpr int32_t kLoadoutFileChars = 64;  // 63 characters and a zero

// The loadout being read or written: a type and the four family files with their totals.
struct sLoadoutChoice {
    int32_t type = -1;
    char files[kLoadoutFamilies][kLoadoutFileChars] = {};
    int32_t totals[kLoadoutFamilies] = {};
};

class cOccupantCatalog : public cSingleton<cOccupantCatalog> {
  public:
    virtual ~cOccupantCatalog();

    int32_t GetCount() const { return mCount; }
    cOccupantData* GetRecord(int32_t index) const;  // null outside the catalogue
    bool GetFolder(int32_t index, std::string* out) const;
    bool GetName(int32_t index, std::string* out) const;
    bool GetMenuAnimation(int32_t index, std::string* out) const;
    bool GetFixedIcon(int32_t index, std::string* out) const;
    bool GetRotatingIcon(int32_t index, std::string* out) const;
    bool GetIconSize(int32_t index, int32_t* out) const;
    bool GetObserverRange(int32_t index, int32_t* out) const;
    bool IsResourceRead(int32_t index, bool* read) const;  // *read preset true
    bool GetDisplayName(int32_t index, cWideText* out) const;
    bool IsType(int32_t index, const char* word, bool* is) const;
    bool IsPlayerType(int32_t index, bool* is) const;
    // Why the reading found the type cannot be flown; empty for a usable type.
    bool GetProblem(int32_t index, std::string* out) const;
    bool IsOnSide(int32_t index, int32_t side, bool* is) const;  // ALLIED, AXIS, else NA
    bool FindType(const std::string& folder, const std::string& name, bool* found,
                  int32_t* index) const;

    // The loadout choices; each family has the same seven operations.
    static int32_t OptionCount(eLoadoutFamily family);
    static bool GetOptionFile(eLoadoutFamily family, int32_t option,
                              char (&out)[kLoadoutFileChars]);
    static bool FindOption(eLoadoutFamily family, const char* file, int32_t* option);
    bool IsOptionAvailable(eLoadoutFamily family, int32_t type, int32_t option, bool* is) const;
    bool IsOptionDefault(eLoadoutFamily family, int32_t type, int32_t option, bool* is) const;
    bool GetDefaultOption(eLoadoutFamily family, int32_t type, int32_t* option) const;
    bool GetCurrentOption(eLoadoutFamily family, int32_t type, int32_t* option, int32_t* total);
    bool SetOption(eLoadoutFamily family, int32_t type, int32_t option);
    // The ammunition an option's file holds, read as it stands: the type's current loadout and
    // its files are left as they are.
    bool GetOptionTotal(eLoadoutFamily family, int32_t type, int32_t option, int32_t* total) const;

    bool ReadLoadout(int32_t type);
    bool WriteLoadout();
    bool SetDefaultLoadout(int32_t type);
    const sLoadoutChoice& Loadout() const { return mLoadout; }
    static void StripNonGraphic(char* text);

    int32_t DuplicateCount() const { return mDuplicates; }

  private:
    friend class cSingleton<cOccupantCatalog>;
    cOccupantCatalog();

    cOccupantData** mRecords = nullptr;
    int32_t mCount = 0;
    sLoadoutChoice mLoadout;
    std::map<std::string, int32_t> mIndex;  // folder + "\" + NAME
    int32_t mDuplicates = 0;
};
