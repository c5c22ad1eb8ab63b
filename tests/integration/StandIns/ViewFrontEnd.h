#pragma once
// What the stand-in front ends that draw a view through the host alone (a scene, the terrain,
// the landscape, the ground view, the sky) have in common: the front end's answers to the host,
// the view set up in the first frame (a front end that cannot set it up asks to quit), a frame
// drawn and flipped at each Draw, the frame whose picture is saved, and the terrain of a folder
// of the working folder. Each front end states its view: its set-up and its frame.
#include <cstdint>

#include "Include/cISimHost.h"
#include "tests/integration/StandIns/StandIn.h"

class cViewFrontEnd : public cStandIn<cFakeFrontEnd> {
  public:
    // `shotSetting` holds the frame at whose end the picture is saved (`shotFrame` without it).
    cViewFrontEnd(cISimHost* host, const char* shotSetting, int32_t shotFrame)
        : cStandIn("FrontEnd", {IID_FrontEnd}),
          mHost(host),
          mShotFrame(standin_setting(shotSetting, shotFrame)) {}

    bool HandleInput(int32_t) override { return true; }
    bool Draw() override {
        ++mFrames;
        if (mFrames == 1 && !SetUp()) {
            mHost->RequestQuit(1);
            return true;
        }
        DrawFrame();
        mHost->FlipScreen();
        return true;
    }
    // A query the host shows is answered at once: the dialog is never left up.
    bool IsQueryDialogShown(bool* shown) override {
        if (shown) *shown = false;
        return true;
    }

  protected:
    // The view, set up in the first frame; false when it cannot be.
    virtual bool SetUp() = 0;
    // A frame's drawing, before its flip.
    virtual void DrawFrame() = 0;

    // The folder of the working folder that holds the terrain; null, and said in the log, when
    // it is missing.
    sFolder* OpenTerrainFolder(const char* name) {
        sFolder* folder = mHost->OpenFolder(name, mHost->GetCurrentPath(0), 0);
        if (!folder) standin_log("FrontEnd terrain folder missing");
        return folder;
    }
    // The terrain's blocks from the folder; with a viewer also its ground shapes and ground
    // textures, set up under the viewer.
    void SetUpTerrain(sFolder* folder, const sVector* ground) {
        mHost->SetTerrainFolder(folder);
        if (ground) {
            mHost->SetGroundShapeFolder(folder);
            mHost->SetTextureFolder(folder);
        }
        mHost->SetupTerrain();
        if (ground) mHost->SetupGround(ground);
    }
    // The whole screen in one colour.
    void Fill(sColour colour) {
        mHost->FillRect(0, 0, mHost->GetScreenWidth() - 1, mHost->GetScreenHeight() - 1, colour);
    }
    // The terrain from the viewer over a screen cleared to the sky's colour.
    void DrawTerrainView(const sMatrix& turn, const sVector& viewer, sColour sky) {
        mHost->MoveViewer(&turn, &viewer);
        mHost->UpdateTerrain(&viewer);
        Fill(sky);
        mHost->RenderView();
    }
    // The screen saved as `file` in the working folder, and the log's line
    // "FrontEnd <what> saved after <n> frames".
    void SaveShot(const char* file, const char* what) {
        mHost->SaveScreenPCX(mHost->GetCurrentPath(0), file);
        standin_log("FrontEnd %s saved after %d frames", what, mFrames);
    }

    cISimHost* const mHost;
    const int32_t mShotFrame;
    int32_t mFrames = 0;  // the main thread's only
};
