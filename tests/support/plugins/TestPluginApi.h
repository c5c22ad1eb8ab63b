#pragma once
// The test plug-in kit: tiny plug-in modules for the loader's tests. One source builds three
// modules into the build tree's test folder (never the run tree):
//   TestPluginAnswer.DLL   GetPlugin answers with a plug-in of its own, which also answers
//                          IID_WindowManagerFactory and makes a window manager of defaults;
//   TestPluginNoEntry.DLL  exports no GetPlugin;
//   TestPluginRefuse.DLL   GetPlugin answers null.
// Tests copy them into folder trees of their own, under the names they need: each copy is a
// module of its own with its own plug-in object.
#include <cstdint>

#include "Include/cIWindowManager.h"

class cISimHost;

// {5A7C1E00-3B2D-4E51-9C0A-7E1D00000001}
inline constexpr GUID IID_TestPlugin = {
    0x5A7C1E00, 0x3B2D, 0x4E51, {0x9C, 0x0A, 0x7E, 0x1D, 0x00, 0x00, 0x00, 0x01}};

// What the answering module's plug-in saw. It answers IID_TestPlugin with itself.
class cITestPlugin : public cIWindowManagerFactory {
  public:
    virtual const char* GivenFolder() = 0;  // the folder text GetPlugin received
    virtual cISimHost* GivenHost() = 0;     // the host it was made with
};

// Where the build puts the modules, and their file names there.
#ifndef VANTOREL_TEST_PLUGIN_DIR
#define VANTOREL_TEST_PLUGIN_DIR ""
#endif
inline constexpr const char* kTestPluginDir = VANTOREL_TEST_PLUGIN_DIR;
inline constexpr const char* kTestPluginAnswer = "TestPluginAnswer.DLL";
inline constexpr const char* kTestPluginNoEntry = "TestPluginNoEntry.DLL";
inline constexpr const char* kTestPluginRefuse = "TestPluginRefuse.DLL";
