#pragma once
// The full-screen pages around a solo flight: the briefing, the debriefing, the training result
// and the exit confirmation. Their buttons have no looks of their own: the page images paint
// them. Each page reports a choice in a request byte its owner reads and clears.
#include <memory>

#include "Plugins/FrontEnd/Kit/PushButton.h"

class cSoloBriefing : public cPanel {
  public:
    ~cSoloBriefing() override;
    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

    int32_t mSide = -1;  // written by the flight page before it opens the page
    int32_t mMode = -1;
    bool mBackChosen = false;
    bool mFlyChosen = false;

    cClickButton* FlyButton() { return mFlyButton.get(); }
    cClickButton* BackButton() { return mBackButton.get(); }
    cTextLabel* BriefingText() { return mText.get(); }

  private:
    void DeleteChildren();

    bool mJustCreated = false;
    std::unique_ptr<cClickButton> mBackButton;
    std::unique_ptr<cClickButton> mFlyButton;
    std::unique_ptr<cTextLabel> mText;
    // The scenario's map view (with its zoom and scroll buttons) and the aircraft selection
    // panel of the player's side belong here, over the right and lower left of the page.
};

class cSoloDebriefing : public cPanel {
  public:
    ~cSoloDebriefing() override;
    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

    int32_t mSide = -1;
    bool mWon = true;
    bool mFinished = false;  // the first button was clicked
    bool mLeave = false;     // the second button was clicked

    cClickButton* FinishButton() { return mFinishButton.get(); }
    cClickButton* LeaveButton() { return mLeaveButton.get(); }

  private:
    void DeleteChildren();

    bool mJustCreated = false;
    std::unique_ptr<cClickButton> mFinishButton;
    std::unique_ptr<cClickButton> mLeaveButton;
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

class cSoloExitPage : public cPanel {
  public:
    ~cSoloExitPage() override;
    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

    bool mCancel = false;
    bool mConfirm = false;

    cClickButton* CancelButton() { return mCancelButton.get(); }
    cClickButton* ConfirmButton() { return mConfirmButton.get(); }

  private:
    void DeleteChildren();

    bool mJustCreated = false;
    std::unique_ptr<cClickButton> mCancelButton;
    std::unique_ptr<cClickButton> mConfirmButton;
};
