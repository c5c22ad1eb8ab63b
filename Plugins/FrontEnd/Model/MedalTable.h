#pragma once
// The 27 award kinds (campaign and merit medals, rank insignia) and the 7 nations whose seal,
// signature and wording a medal certificate carries. The tables are fixed; the singleton's
// existence tells that they are ready.
#include <cstdint>
#include <string>

#include "Plugins/FrontEnd/Kit/Singleton.h"
#include "Plugins/FrontEnd/Kit/WideText.h"

inline constexpr int32_t kAwardKinds = 27;
inline constexpr int32_t kNations = 7;

// The statistics index an award kind counts in: kinds 0-12 at 23-35, 13-26 at 37-50 (36 is
// the rank); -1 for any other kind.
int32_t GetAwardStatIndex(int32_t kind);

class cMedalTable : public cSingleton<cMedalTable> {
  public:
    virtual ~cMedalTable() = default;

    bool GetMedal(int32_t kind, std::string* large, std::string* medium, std::string* small,
                  cWideText* title, cWideText* name, cWideText* citation) const;
    bool GetNation(bool appointment, int32_t nation, std::string* seal, std::string* signature,
                   cWideText* department, cWideText* wording, cWideText* signer) const;
    bool GetCertificateWords(bool appointment, cWideText* first, cWideText* second) const;

  private:
    friend class cSingleton<cMedalTable>;
    cMedalTable() = default;
};
