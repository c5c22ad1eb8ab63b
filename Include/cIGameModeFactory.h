#pragma once
// The plug-in object of a game mode: the maker of its games.
#include "Include/cIPlugin.h"

class cIGame;

class cIGameModeFactory : public cIPlugin {
  public:
    virtual bool CreateGame(cIGame** out) = 0;  // false: *out null
    virtual const char* GetText1() = 0;
    virtual const char* GetText2() = 0;
    virtual const char* GetText3() = 0;
    virtual const char* GetText4() = 0;
    virtual const char* GetText5() = 0;
    virtual const char* GetText6() = 0;
};
