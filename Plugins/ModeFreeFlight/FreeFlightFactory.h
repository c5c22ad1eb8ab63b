#pragma once
// The free-flight mode's plug-in object: the host collects it at load time and asks it for a
// game at the start of every flight.
#include "Include/cIGameModeFactory.h"

class cISimHost;

class cFreeFlightFactory : public cIGameModeFactory {
  public:
    explicit cFreeFlightFactory(cISimHost* host);
    ~cFreeFlightFactory() override;
    int32_t QueryInterface(const GUID& id, void** out) override;
    bool CreateGame(cIGame** out) override;
    const char* GetText1() override { return mTexts[0]; }
    const char* GetText2() override { return mTexts[1]; }
    const char* GetText3() override { return mTexts[2]; }
    const char* GetText4() override { return mTexts[3]; }
    const char* GetText5() override { return mTexts[4]; }
    const char* GetText6() override { return mTexts[5]; }

  private:
    cISimHost* mHost;
    char mTexts[7][128] = {};
};
