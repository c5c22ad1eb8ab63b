#pragma once
// A harness's host that says each bad data file on the standard error as the program's host
// does (once, by its shown path), so a run of the harness shows what a player would be told.
#include <cstdio>

#include "Platform/Paths.h"

namespace fuzz {

template <class Host>
class cSayingHost : public Host {
  public:
    bool ReportDataFile(const char* file, const char* problem, bool onScreen) override {
        if (!Host::ReportDataFile(file, problem, onScreen)) return false;
        std::fprintf(stderr, "SimHost: %s: %s\n", paths_display(file ? file : "").c_str(),
                     problem ? problem : "");
        return true;
    }
};

}  // namespace fuzz
