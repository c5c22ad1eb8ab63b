#pragma once
// Every PaneKit test: a memory host published as the module's host, the test's folder as the
// plug-in folder, and both given back afterwards.
#include <gtest/gtest.h>

#include "Plugins/PaneKit/ModuleValues.h"
#include "tests/Plugins/PaneKit/PaneHost.h"
#include "tests/support/TempDir.h"

// The progress meter's window.
inline constexpr const char* kMeter = "progress meter";

class PaneTest : public ::testing::Test {
  protected:
    PaneTest() {
        SetHost(&mHost);
        SetPluginDir(mTemp.Path().c_str());
    }
    ~PaneTest() override { ReleaseModuleGlobals(); }

    cTempDir mTemp;
    cPaneHost mHost;
};
