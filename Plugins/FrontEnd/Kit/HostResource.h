#pragma once
// A folder opened through the host: every front-end image and sound is loaded from one, the
// folder handle going to the host's loaders and the file name separately.
#include "Include/EngineHandles.h"
#include "Plugins/PaneKit/DataFile.h"

class cHostResource {
  public:
    cHostResource() = default;
    cHostResource(const cHostResource&) = delete;
    cHostResource& operator=(const cHostResource&) = delete;
    ~cHostResource() { Close(); }

    // Closes any open folder; an empty name opens the plug-in's folder. False when none came back.
    bool Open(const char* name);
    bool OpenDefault() { return Open(""); }
    void Close();
    sFolder* Handle() const { return mFolder; }

  private:
    sFolder* mFolder = nullptr;
};
