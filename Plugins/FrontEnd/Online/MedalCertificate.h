#pragma once
// The debriefing's medal page: every award the players of a side earned in the game, shown one
// at a time as a certificate (the award's large picture, the award itself, the nation's seal
// and signature, its wording, the player's rank and name, the award's name and citation), with
// two buttons to step through them.
#include <cstdint>
#include <vector>

#include "Plugins/FrontEnd/Kit/PushButton.h"
#include "Plugins/PaneKit/DataFile.h"

// The certificate's paper and its step buttons (on, off, disabled).
inline constexpr sDataFile kCertificateFile = {"", "MedalCertificate.pcx", 424, 271};
inline constexpr sDataFile kCertificateButtonFiles[] = {
    {"", "MedalCertificateButtonOn.pcx", 158, 15},
    {"", "MedalCertificateButtonOff.pcx", 158, 15},
    {"", "MedalCertificateButtonDisabled.pcx", 158, 15},
};

struct sMedalEntry {
    int32_t playerId = 0;
    int32_t medal = 0;  // award kind 0 .. 26
    int32_t count = 0;
};

class cMedalCertificate : public cPanel {
  public:
    static constexpr int32_t kLabels = 9;

    ~cMedalCertificate() override;
    bool OnCreate() override;
    bool OnDestroy() override;
    bool OnProcess() override;

    // One entry for each award kind each player of the side holds, with its count; with every
    // medal shown, each player gets each kind once.
    void BuildMedalList();
    void ShowFirst();
    void ShowNext();
    void ShowPrevious();

    void SetSide(int32_t side) { mSide = side; }
    int32_t Side() const { return mSide; }
    bool ShowsEveryMedal() const { return mShowEveryMedal; }
    void SetShowEveryMedal(bool on) { mShowEveryMedal = on; }
    const std::vector<sMedalEntry>& Entries() const { return mEntries; }
    int32_t Current() const { return mCurrent; }
    cTextLabel* Label(int32_t i) { return i >= 1 && i <= kLabels ? &mLabels[i - 1] : nullptr; }
    cClickButton* NextButton() { return &mNext; }
    cClickButton* PreviousButton() { return &mPrevious; }
    cPicture* LargePicture() { return &mPictures[1]; }

  private:
    void Render();
    void UpdateButtons();

    int32_t mSide = -1;
    bool mShowEveryMedal = false;
    cPicture mPictures[5];  // background, large medal, medium medal, seal, signature
    cTextLabel mLabels[kLabels];
    cClickButton mNext;
    cClickButton mPrevious;
    std::vector<sMedalEntry> mEntries;
    int32_t mCurrent = 0;
};
