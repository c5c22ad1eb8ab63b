// The end conditions (the free-for-all's limits and placings, the map's clock for the others),
// and the end sequence every game with a result runs: the bulletin, the lone aircraft flying
// away, the fade and the hand-over of the result.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Include/OccupantStates.h"
#include "Include/cIEffectsService.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIGameHelper.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupant.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/sColour.h"
#include "Include/sGameOptions.h"
#include "Include/sMapInfo.h"
#include "Include/sPilotRecord.h"
#include "Platform/Clock.h"
#include "Plugins/ModeFreeFlight/FreeFlightGame.h"
#include "Plugins/ModeFreeFlight/MapTypes.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Platform/VirtualKeys.h"

namespace {

constexpr int32_t kTimeLimitAlarm = 2;
constexpr int32_t kNeverPlaced = -99999;
constexpr int32_t kKeyTab = VK_TAB;
constexpr uint32_t kEndSequenceMs = 90000;
constexpr uint32_t kCameraPhaseMs = 10000;
constexpr int kCameraPhases = 3;
constexpr sVector kLoneAircraftStart = {20480000, 2048000, 20480000};  // (20000, 2000, 20000) m
constexpr sVector kLoneAircraftVelocity = {0, 0, 102400};              // 100 m/s along z
constexpr float kLoneAircraftCameraM = 20.0f;
constexpr int32_t kCameraModeFollow = 4;
constexpr int32_t kCameraModeOrbit = 3;
constexpr int kBulletinDrawnLines = 100;
constexpr int32_t kBulletinLineStep = 15;
constexpr int32_t kBulletinHalfWidth = 150;
constexpr float kBulletinRisePerSecond = 0.02f;  // of the screen height: 50 s to cross it
constexpr float kFadeStartS = 86.0f;
constexpr float kFadeLevelsPerSecond = 5.0f;
constexpr int32_t kFadeMaxLevel = 15;
constexpr sColour kShadowColour = {0, 0, 0, 255};
constexpr sColour kTextColour = {0, 255, 255, 255};

struct sPlacing {
    int32_t points;
    const char* text;
};
constexpr sPlacing kPlacings[] = {
    {10, "TAKES 1ST PLACE!!!"},
    {5, "TAKES 2ND PLACE!!!"},
    {2, "TAKES 3RD PLACE!!!"},
};

constexpr size_t kGameOverKindLine = 4;
const char* const kGameOverText[] = {
    "N.O.T.A.M. Re. GAME IS OVER",
    " ",
    "Attention-",
    " ",
    nullptr,  // which game is over, by the map's game type
    "that game information is available. All pilots should",
    "report to the debriefing area for the following-",
    " ",
    "     Scores",
    "     Performance",
    "     Pilot Statistics",
    "     Inter-Pilot Open Forum",
    " ",
    "Coffee and donuts will be available.",
    "Seating is limited. Hit the TAB switch to RSVP.",
    " ",
};

constexpr size_t kVictoryHeadingLine = 0;
constexpr size_t kVictoryWinnerLine = 4;
const char* const kVictoryText[] = {
    nullptr,  // the heading, by side
    " ",
    "Attention-",
    " ",
    nullptr,  // who won, by side
    "Team. Please be advised that there is more game",
    "information is available. All pilots should",
    "report to the debriefing area for the following-",
    " ",
    "     Scores",
    "     Performance",
    "     Pilot Statistics",
    "     Team Statistics",
    "     Inter-Pilot Open Forum",
    " ",
    "Coffee and donuts will be available.",
    "Seating is limited. Hit the TAB switch to RSVP.",
    " ",
};

const char* const kCreditsText[] = {
    "- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -",
    " ",
    "N.O.T.A.M. Re. CREDITS",
    " ",
    "Flight, terrain, occupants and networking",
    "     The development team",
    " ",
    "Aircraft, maps, sounds and texts",
    "     Made with our own tools",
    " ",
    "Testing",
    "     Every pilot who flew it",
    " ",
    "Thank you for flying.",
};

int32_t AirKills(const sPilotRecord* pilot) {
    return pilot->stats[0][kStatAirKills];
}

}  // namespace

void cFreeFlightGame::CheckEndConditions() {
    if (!mHost) return;
    if (!mFreeForAll) {
        CheckMapClock();
        return;
    }
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    if (!frontEnd) return;
    sGameOptions* options = frontEnd->GetGameOptions();
    int32_t count = 0;
    sPilotRecord** players = frontEnd->GetPlayers(&count);
    const int32_t multiplier = frontEnd->GetNewPlayerCount();
    if (!players) count = 0;

    if (mKillLimit != 0) {
        for (int32_t i = 0; i < count; ++i) {
            if (players[i] && AirKills(players[i]) >= mKillLimit) {
                SetGameState(kGameResultGameOver);
                mEnded = true;
                break;
            }
        }
    }
    if (!mEnded && mTimeLimitS > 0 && options && options->timeLimitS != 0 && mNetworker) {
        const int32_t alarmMs = TimeAlarmOfThisGame();
        if (alarmMs > 0) {
            const int64_t leftS = (int64_t(alarmMs) - mNetworker->GetServerTime()) / 1000;
            if (leftS < 0) {
                SetGameState(kGameResultGameOver);
                mEnded = true;
            }
        }
    }
    if (mEnded && multiplier <= 1) GivePlacings(players, count, multiplier);
    if (players) frontEnd->ReleasePlayers(players);
}

// The game's time alarm, or 0 when none runs for this game. The alarms outlive the games: one
// due before this game began was an earlier game's, and the host player sets this game's only
// once its briefing is up.
int32_t cFreeFlightGame::TimeAlarmOfThisGame() const {
    const int32_t alarmMs = mNetworker ? mNetworker->GetAlarmTime(kTimeLimitAlarm) : 0;
    const bool earlier = int32_t(uint32_t(alarmMs) - uint32_t(mStartServerMs)) < 0;
    return alarmMs > 0 && !earlier ? alarmMs : 0;
}

// A game that no time alarm times (a solo training) keeps the map's own clock: once the map's
// time limit has run out, the game is over, as a timed network game is when its alarm passes.
// A training thereby ends whatever happens to its objectives.
void cFreeFlightGame::CheckMapClock() {
    if (!mMap || mMap->GetTimeLimit() <= 0 || TimeAlarmOfThisGame() > 0) return;
    if (mMap->GetTimeLeft() != 0) return;
    SetGameState(kGameResultGameOver);
    mEnded = true;
}

// Three rounds: the highest air kills among those left wins the round; everyone with that
// value shares the place and leaves the list.
void cFreeFlightGame::GivePlacings(sPilotRecord** players, int32_t count, int32_t multiplier) {
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    cILocalUser* user = mHost->GetLocalUser();
    const uint32_t localId = uint32_t(mHost->GetLocalUserId());
    std::vector<sPilotRecord*> left;
    for (int32_t i = 0; i < count; ++i) {
        if (players[i]) left.push_back(players[i]);
    }
    for (const sPlacing& placing : kPlacings) {
        int32_t best = kNeverPlaced;
        for (sPilotRecord* pilot : left) best = std::max(best, AirKills(pilot));
        if (best <= kNeverPlaced) break;
        for (sPilotRecord* pilot : left) {
            if (AirKills(pilot) != best || pilot->playerId != localId) continue;
            if (pilot->stats[0][kStatOverall] <= 0) continue;
            if (user) user->AddToStatistic(0, kStatOverall, multiplier * placing.points);
            if (frontEnd) frontEnd->SendAsciiMessageToAll(placing.text);
        }
        std::erase_if(left, [best](sPilotRecord* pilot) { return AirKills(pilot) == best; });
    }
}

void cFreeFlightGame::RunEndSequence() {
    const uint32_t now = clock_ms();
    if (!mEndStarted) {
        mEndStarted = true;
        mEndStartMs = now;
        ComposeBulletin();
        CreateLoneAircraft();
    }
    const uint32_t elapsedMs = now - mEndStartMs;
    const uint32_t phase = (elapsedMs / kCameraPhaseMs) % kCameraPhases;
    if (phase != 0 && mHelper) {
        mHelper->SetViewFlag(false);
        mHelper->SetCameraMode(kCameraModeOrbit);
    }
    if (elapsedMs > kEndSequenceMs || (mHost && mHost->IsKeyDown(kKeyTab))) mState = mResult;
}

// The game over names the game the map is played as: the free for all, else the mission, else
// the engagement (a map may list several types; the free for all comes first as it does for
// the placement).
const char* cFreeFlightGame::GameOverLine() const {
    const sMapInfo* info = mMap ? mMap->GetMapInfo() : nullptr;
    if (!mFreeForAll && MapHasType(info, "MISSION"))
        return "The Mission Game is over. Please be advised";
    if (!mFreeForAll && MapHasType(info, "ENGAGEMENT"))
        return "The Engagement Game is over. Please be advised";
    return "The Free for all Game is over. Please be advised";
}

void cFreeFlightGame::ComposeBulletin() {
    std::memset(mBulletin, 0, sizeof mBulletin);
    int line = 0;
    auto add = [&](const char* text) {
        if (line >= kBulletinLines) return;
        std::strncpy(mBulletin[line], text, kBulletinChars - 1);
        ++line;
    };
    if (mResult == kGameResultGameOver) {
        for (size_t i = 0; i < std::size(kGameOverText); ++i)
            add(i == kGameOverKindLine ? GameOverLine() : kGameOverText[i]);
    } else {
        const bool axis = mResult == kGameResultAxisVictory;
        for (size_t i = 0; i < std::size(kVictoryText); ++i) {
            if (i == kVictoryHeadingLine) {
                add(axis ? "N.O.T.A.M. Re. AXIS VICTORY" : "N.O.T.A.M. Re. ALLIED VICTORY");
            } else if (i == kVictoryWinnerLine) {
                add(axis ? "The mission is over. Victory belongs to the Axis"
                         : "The mission is over. Victory belongs to the Allied");
            } else {
                add(kVictoryText[i]);
            }
        }
    }
    for (const char* text : kCreditsText) add(text);
}

namespace {

// The first type in name order of the side's aircraft, else of the side, else of any kind;
// empty when the family has no types.
std::string StandInAircraft(cIOccupantFactory* family, bool axis) {
    int32_t count = 0;
    cOccupantData** types = family->GetOccupantDataList(&count);
    const char* side = axis ? "AXIS" : "ALLIED";
    cOccupantData* best = nullptr;
    int bestRank = 0;
    for (int32_t i = 0; types && i < count; ++i) {
        cOccupantData* t = types[i];
        if (!t) continue;
        const int rank = t->IsType(side) ? (t->IsType("AIRCRAFT") ? 3 : 2) : 1;
        if (rank > bestRank) best = t, bestRank = rank;
    }
    std::string name;
    if (best) name.assign(best->mTypeName, strnlen(best->mTypeName, sizeof best->mTypeName));
    if (types) family->ReleaseList(types);
    return name;
}

}  // namespace

void cFreeFlightGame::CreateLoneAircraft() {
    cIMap* map = mHost ? mHost->GetMap() : nullptr;
    cIOccupantFactory* aircraft = map ? map->FindOccupantFactory("AIRCRAFT") : nullptr;
    if (!mWorld || !aircraft) return;
    cIOccupant* player = mHost->GetPlayerOccupant();
    cOccupantData* playerType = player ? player->GetOccupantData() : nullptr;
    std::string type = "F4U1D";
    if (player && playerType) {
        type.assign(playerType->mTypeName,
                    strnlen(playerType->mTypeName, sizeof playerType->mTypeName));
    }
    const bool axis = playerType && playerType->IsType("AXIS");
    if (!aircraft->HasOccupantType(type.c_str()) && axis) type = "ZERO";
    // The data may hold neither fixed name: an aircraft of the player's side flies instead.
    if (!aircraft->HasOccupantType(type.c_str())) type = StandInAircraft(aircraft, axis);
    const GUID factoryId = aircraft->GetIIDGUID();
    const uint32_t netId = mNetworker ? mNetworker->GetNextObjectID() : 0;
    const sAspect level = {0, 0, 0};
    cIOccupant* lone =
        mWorld->CreateOccupant(0, type.c_str(), &kLoneAircraftStart, &level, &kLoneAircraftVelocity,
                               &factoryId, &factoryId, netId, uint32_t(mHost->GetLocalUserId()));
    if (!lone) return;
    lone->SetFPP(false);
    // Only this machine shows it: it is never announced to the others.
    if (cOccupant* base = dynamic_cast<cOccupant*>(lone)) base->mNetSilent = true;
    if (mHelper) {
        mHelper->SetFollowedOccupant(lone->GetNetID());
        mHelper->SetCameraDistance(kLoneAircraftCameraM);
        mHelper->SetCameraMode(kCameraModeFollow);
        mHelper->SetViewFlag(false);
    }
    lone->Update();
    lone->Update();
    lone->PushCommand("GO RIGHT");
    lone->PushCommand("SET HIGH-DETAIL");
}

void cFreeFlightGame::DrawBulletin() {
    if (mHelper) mHelper->SetCameraMode(kCameraModeFollow);
    if (!mEndStarted || !mHost) return;
    sFreeFlightProcess& process = FreeFlightProcess();
    if (!process.bulletinFontSelected) {
        mHost->SelectFont("14pt");
        process.bulletinFontSelected = true;
    }
    const float t = float(clock_ms() - mEndStartMs) * 0.001f;
    const int32_t width = mHost->GetScreenWidth();
    const int32_t height = mHost->GetScreenHeight();
    const int32_t x = int32_t(float(width) * 0.5f - kBulletinHalfWidth);
    const int32_t top = int32_t(float(height) - t * kBulletinRisePerSecond * float(height));
    for (int i = 0; i < kBulletinDrawnLines; ++i) {
        const int32_t y = top + i * kBulletinLineStep;
        if (mBulletin[i][0] == '\0' || y > height) break;
        if (y < 0) continue;
        mHost->DrawText(mBulletin[i], x, y, kShadowColour);
        mHost->DrawText(mBulletin[i], x - 1, y - 1, kTextColour);
    }
    if (cILocalUser* user = mHost->GetLocalUser()) user->SetPlayerOccupant(nullptr);
    if (t > kFadeStartS) {
        void* found = nullptr;
        if (mHost->QueryInterface(IID_EffectsService, &found) != 0 && found) {
            const int32_t level =
                std::min(kFadeMaxLevel, int32_t((t - kFadeStartS) * kFadeLevelsPerSecond));
            static_cast<cIEffectsService*>(found)->SetFadeLevel(level);
        }
    }
}
