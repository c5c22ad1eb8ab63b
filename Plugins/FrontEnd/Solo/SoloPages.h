#pragma once
// The full-screen pages around a solo flight: the briefing, the debriefing, the training result
// and the exit confirmation. Their buttons have no looks of their own: the page images paint
// them. Each page reports a choice in a request byte its owner reads and clears.
#include <memory>

#include "Include/sRect.h"
#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Aircraft/AircraftSelectPanel.h"
#include "Plugins/FrontEnd/Kit/PushButton.h"
#include "Plugins/FrontEnd/Map/MapView.h"

// A page image with two plain buttons; a click on either sets its page's request byte.
// The full pages: the briefing, the debriefing and the exit confirmation; the training results
// (Allied won, Allied lost, Axis won, Axis lost); the briefing map's buttons while held, in the
// view's button order (zoom out, zoom in, left, right, up, down).
inline constexpr sDataFile kSoloPageFiles[] = {
    {"", "SoloBriefPanel.pcx", 640, 480},
    {"", "debrief.pcx", 640, 480},
    {"", "exitdesk.pcx", 640, 480},
};
inline constexpr sDataFile kTrainingResultFiles[] = {
    {"", "al_trainwin.pcx", 640, 480},
    {"", "al_trainlose.pcx", 640, 480},
    {"", "ax_trainwin.pcx", 640, 480},
    {"", "ax_trainlose.pcx", 640, 480},
};
inline constexpr sDataFile kSoloMapButtonFiles[] = {
    {"", "SoloMapMinusButtonOn.pcx", 32, 19}, {"", "SoloMapPlusButtonOn.pcx", 32, 19},
    {"", "SoloMapLeftButtonOn.pcx", 32, 19},  {"", "SoloMapRightButtonOn.pcx", 32, 19},
    {"", "SoloMapUpButtonOn.pcx", 32, 19},    {"", "SoloMapDownButtonOn.pcx", 32, 19},
};

struct sTwoButtonLook {
    const char* image;
    int32_t firstX, firstY, firstW, firstH;
    int32_t secondX, secondY, secondW, secondH;
    int32_t hoverMode;
    bool showsCursor;
    int32_t firstCaption = 0, secondCaption = 0;  // text ids; 0: no caption without the image
    int32_t firstKey = 0, secondKey = 0;          // a key that clicks the button; 0: none
};

class cTwoButtonPage : public cPanel {
  public:
    // The flags are the derived page's request bytes; they outlive the base's use of them.
    cTwoButtonPage(const sTwoButtonLook& look, bool* firstClicked, bool* secondClicked)
        : mLook(look), mFirstClicked(firstClicked), mSecondClicked(secondClicked) {}
    ~cTwoButtonPage() override;
    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

  protected:
    cClickButton* FirstButton() { return mFirst.get(); }
    cClickButton* SecondButton() { return mSecond.get(); }

  private:
    sTwoButtonLook mLook;
    bool* mFirstClicked;
    bool* mSecondClicked;
    bool mJustCreated = false;
    std::unique_ptr<cClickButton> mFirst;
    std::unique_ptr<cClickButton> mSecond;
};

// The briefing's look of the map view: the picture over the page's right half, the zoom and
// scroll buttons under it, each showing its image only while it is held.
class cSoloMapView : public cMapView {
  public:
    bool OnCreate() override;
    bool GetStyle(sMapViewStyle* style) override;

  private:
    bool mCreated = false;
};

class cSoloBriefing : public cTwoButtonPage {
  public:
    // Where the briefing's text stands, and its font: the whole text must fit the box, since what
    // runs past its foot is not drawn.
    static constexpr sRect kTextBox = {69, 77, 218, 180};
    static constexpr int32_t kTextFont = 2008;

    cSoloBriefing();
    ~cSoloBriefing() override;
    bool OnCreate() override;
    bool OnDestroy() override;

    int32_t mSide = -1;  // written by the flight page before it opens the page
    int32_t mMode = -1;
    bool mFlyChosen = false;
    bool mBackChosen = false;

    cClickButton* FlyButton() { return FirstButton(); }
    cClickButton* BackButton() { return SecondButton(); }
    cTextLabel* BriefingText() { return mText.get(); }
    cSoloMapView* MapView() { return mMapView.get(); }
    cAircraftSelectPanel* AircraftPanel() { return mAircraft.get(); }

  private:
    std::unique_ptr<cSoloMapView> mMapView;
    std::unique_ptr<cTextLabel> mText;
    std::unique_ptr<cAircraftSelectPanel> mAircraft;
};

class cSoloDebriefing : public cTwoButtonPage {
  public:
    cSoloDebriefing();

    int32_t mSide = -1;
    bool mWon = true;
    bool mFinished = false;  // the first button was clicked
    bool mLeave = false;     // the second button was clicked

    cClickButton* FinishButton() { return FirstButton(); }
    cClickButton* LeaveButton() { return SecondButton(); }
};

// The picture of a training flight's outcome, held for six whole seconds.
class cTrainingResult : public cPanel {
  public:
    static constexpr uint32_t kShownS = 5;  // done once more than this many whole seconds passed

    bool OnCreate() override;
    bool OnProcess() override;

    int32_t mSide = -1;
    bool mWon = true;
    bool mDone = false;

  private:
    uint32_t mCreatedMs = 0;
    bool mJustCreated = false;
};

// The image a training result shows; sides other than 0 and 1 show the Allied pair.
const char* TrainingResultImage(int32_t side, bool won);

// The exit question: CANCEL (or Escape) and EXIT (or Return).
class cSoloExitPage : public cTwoButtonPage {
  public:
    cSoloExitPage();

    bool mCancel = false;
    bool mConfirm = false;

    cClickButton* CancelButton() { return FirstButton(); }
    cClickButton* ConfirmButton() { return SecondButton(); }
};
