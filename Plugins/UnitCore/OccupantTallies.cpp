// What the players earned on an occupant, and who gets the kill when it goes.
#include <climits>
#include <cstdio>
#include <string>

#include "Include/DataFileLines.h"
#include "Include/cIFrontEnd.h"
#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cISentenceBuilder.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/sMapInfo.h"
#include "Include/sPilotRecord.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantSides.h"
#include "Plugins/UnitCore/Table.h"

namespace {

// Keeps score per player on an occupant, then settles it when TransferTallies runs. Tally adds to
// the entry that TallyOf finds or creates in mTallies; FindKiller reads those sums to name the
// player who gets the kill, and TallyKill turns that into kill, honour and point amounts.
// SendTallies hands the amounts to the networker and FreeTallies drops the table. The order
// matters: the killer has to be chosen before TallyKill may overwrite the overall score, and
// sending has to come before freeing.
constexpr int32_t kTextHonourGained = 3253;
constexpr int32_t kTextHonourLost = 3251;
constexpr float kWitnessRadiusM = 5000.0f;
constexpr uint32_t kMaxWitnesses = 99;
constexpr int kTargetsInOrder = 5;

int16_t Clamped16(int32_t value) {
    return int16_t(value > INT16_MAX ? INT16_MAX : value < INT16_MIN ? INT16_MIN : value);
}

// The record's name as shown text: bounded, since records come from the network.
std::string PilotName(const sPilotRecord* record) {
    if (!record) return {};
    return std::string(record->name, ::strnlen(record->name, sizeof record->name));
}

// Relies on the bullet, bomb, torpedo and rocket shot columns following each other in the order of
// kWords: a TORPEDO is word 2, so it gives kStatBulletShots + 2. A type with none of the words
// gives -1, which the caller must test.
int32_t ProjectileShotColumn(cOccupantData* type) {
    static const char* const kWords[] = {"BULLET", "BOMB", "TORPEDO", "ROCKET"};
    for (int i = 0; i < 4; ++i) {
        if (type && type->IsType(kWords[i])) return kStatBulletShots + i;
    }
    return -1;
}

}  // namespace

// Does not return null: the table and the player's entry are made on first use. A miss in Find can
// show as null or as the ContainerEnd marker, so both are tested before the cast.
sOccupantTally* cOccupant::TallyOf(uint32_t player) {
    if (!mTallies) mTallies = new cTable;
    void* found = mTallies->Find(player);
    if (found != ContainerEnd() && found) return static_cast<sOccupantTally*>(found);
    sOccupantTally* tally = new sOccupantTally;
    tally->player = player;
    mTallies->Insert(player, tally);
    return tally;
}

void cOccupant::FreeTallies() {
    if (!mTallies) return;
    // The table holds plain pointers, so each entry is deleted here before the table itself goes.
    for (void* tally = mTallies->GotoStartN(); !mTallies->AtEndN(); tally = mTallies->GotoNextN()) {
        delete static_cast<sOccupantTally*>(tally);
    }
    delete mTallies;
    // With the pointer cleared, a second call does nothing and a later Tally starts a fresh table.
    mTallies = nullptr;
}

void cOccupant::Tally(uint32_t player, int32_t column, int32_t delta) {
    // Player 0 stands for nobody, and the column check also keeps a -1 from indexing before the
    // array. A zero delta leaves before TallyOf, so it creates no entry.
    if (player == 0 || column < 0 || column >= kPilotStatEntries || delta == 0) return;
    if (mData && mData->mSequenceNumber > 0) return;  // projectiles keep no tallies
    TallyOf(player)->stats[0][column] += delta;
}

// Returns 0, meaning no killer, while the occupant still has hit points and has not hit the
// ground.
uint32_t cOccupant::FindKiller() {
    if (!mTallies || (mHitPoints >= 1 && !(mStates & kOccHitGround))) return 0;
    void* own = mTallies->Find(mUserID);
    if (own != ContainerEnd() && own &&
        static_cast<sOccupantTally*>(own)->stats[0][kStatCrashes] > 0) {
        return 0;  // a crash of its own gives nobody the kill
    }
    uint32_t killer = 0;
    // Starting at the lowest int lets an entry with a zero or negative score win when nothing
    // better exists.
    int32_t best = INT_MIN;
    for (void* value = mTallies->GotoStartN(); !mTallies->AtEndN(); value = mTallies->GotoNextN()) {
        const sOccupantTally* tally = static_cast<sOccupantTally*>(value);
        for (int32_t column : {kStatOverall, kStatFriendlyPoints}) {
            // Either column can win: with 30 overall for one player and 50 friendly points for
            // another, the second is the killer, and TallyKill then treats it as a friendly kill.
            // The strict comparison leaves a tie with the entry met first.
            if (tally->stats[0][column] > best) {
                best = tally->stats[0][column];
                killer = tally->player;
            }
        }
    }
    return killer;
}

void cOccupant::TallyAirKill(uint32_t killer) {
    int32_t pointValue = mData ? mData->mPointValue : 0;
    Tally(killer, kStatAirKills, 1);
    if (mStates & kOccPlayer) {
        Tally(mUserID, kStatDeaths, 1);
        Tally(mUserID, kStatOverall, -(mArcade ? pointValue / 2 : pointValue));
    }
    // The side is that of the occupant shot down, so friends are aircraft that fought beside it
    // and enemies are all other aircraft found, which can include the killer's own.
    const char* side = SideWord(mData);
    int32_t friends = 0;
    int32_t enemies = 0;
    uint32_t count = 0;
    uint32_t* near =
        mWorld ? mWorld->FindInRadiusEx(&mPosition, kWitnessRadiusM, &count, mNetID, kMaxWitnesses)
               : nullptr;
    for (uint32_t i = 0; near && i < count && i < kMaxWitnesses; ++i) {
        cIOccupant* other = mWorld->FindOccupant(near[i]);
        cOccupantData* type = other && other != this ? other->GetOccupantData() : nullptr;
        if (!type || !type->IsType("AIRCRAFT")) continue;
        if (type->IsType(side)) {
            ++friends;
        } else {
            ++enemies;
        }
    }
    if (near) mWorld->FreeOccupantListEx(near);
    // Keeps the divisions below from dividing by zero when no enemy is near.
    int32_t divisor = enemies < 1 ? 1 : enemies;
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    cIMap* map = mHost->GetMap();
    const sMapInfo* info = map ? map->GetMapInfo() : nullptr;
    // The two-to-one test guarantees an honour of at least 1. With 7 friends and 3 enemies, 7 >= 6
    // holds and 7 / 3 / 2 gives 1; with 8 friends and no enemy the divisor is 1 and the honour is
    // 4.
    if (info && !MapHasType(info, "FREEFORALL") && friends >= 2 * divisor) {
        int32_t honour = friends / divisor / 2;
        Tally(killer, kStatHonorPoints, mArcade ? 0 : honour);
        cISentenceBuilder* sentences = mHost->GetPhraseBook();
        int32_t handle = 0;
        std::u16string text;
        if (!TypeIs("NOBROADCAST") && frontEnd && sentences &&
            sentences->Begin(kTextHonourGained, &handle)) {
            sentences->AddPlayerName(handle, int32_t(killer));
            sentences->AddInt(handle, honour);
            if (sentences->ComposeToText(handle, &text)) frontEnd->SendMessageToAll(text);
        }
    }
    bool seen = enemies >= 1;
    if (seen) {
        Tally(killer, kStatScoredAirKills, 1);
        TallyOf(killer)->stats[0][kStatAirKills] = 0;  // counted as a scored kill instead
    }
    if (!TypeIs("NOBROADCAST") && frontEnd) {
        std::string name = PilotName(frontEnd->GetPlayer(int32_t(killer)));
        char text[160];
        std::snprintf(text, sizeof text,
                      seen ? "Confirmed! %s has shot me down!" : "AirKill! %s has shot me down!",
                      name.c_str());
        frontEnd->SendAsciiMessageToAll(text);
    }
}

// The friendly points column decides the case: below 1 the kill counts for the killer by target
// class, otherwise it costs points and honour. A killer without an entry changes nothing.
void cOccupant::TallyKill(uint32_t killer) {
    void* value = mTallies ? mTallies->Find(killer) : ContainerEnd();
    if (value == ContainerEnd() || !value) return;
    int32_t pointValue = mData ? mData->mPointValue : 0;
    if (static_cast<sOccupantTally*>(value)->stats[0][kStatFriendlyPoints] < 1) {
        if (TypeIs("AIRCRAFT")) {
            TallyAirKill(killer);
        } else if (TypeIs("NAVAL")) {
            Tally(killer, kStatNavalKills, 1);
        } else if (TypeIs("GROUND")) {
            Tally(killer, kStatGroundKills, 1);
        } else if (TypeIs("BUILDING")) {
            Tally(killer, kStatBuildingKills, 1);
        }
        if (mData && mData->mSequenceNumber <= 0) {
            // Assigned, not added: the value of the kill replaces what the killer had gathered for
            // damage. A point value of 25 gives 6 in arcade, 18 in relaxed and 25 otherwise, since
            // the integer division drops the fraction.
            TallyOf(killer)->stats[0][kStatOverall] = mArcade    ? pointValue / 4
                                                      : mRelaxed ? pointValue * 3 / 4
                                                                 : pointValue;
        }
        return;
    }
    // A loss of one, one and a half or two times the point value: for 50 points that is -50 in
    // arcade, -75 in relaxed and -100 otherwise.
    int32_t lost = mArcade ? -pointValue : mRelaxed ? -6 * pointValue / 4 : -2 * pointValue;
    Tally(killer, kStatFriendlyKills, 1);
    Tally(killer, kStatHonorPoints, -1);
    Tally(killer, kStatOverall, lost);
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    cISentenceBuilder* sentences = mHost->GetPhraseBook();
    int32_t handle = 0;
    std::u16string text;
    if (!TypeIs("NOBROADCAST") && frontEnd && sentences &&
        sentences->Begin(kTextHonourLost, &handle)) {
        sentences->AddPlayerName(handle, int32_t(killer));
        sentences->AddInt(handle, 1);
        if (sentences->ComposeToText(handle, &text)) frontEnd->SendMessageToAll(text);
    }
}

// Leaves the amounts in place after sending, so a second call would send them again;
// TransferTallies frees the table right after.
void cOccupant::SendTallies() {
    if (!mTallies) return;
    for (void* value = mTallies->GotoStartN(); !mTallies->AtEndN(); value = mTallies->GotoNextN()) {
        const sOccupantTally* tally = static_cast<sOccupantTally*>(value);
        for (int table = 0; table < 3 && mNetworker && !mNetSilent; ++table) {
            for (int column = 0; column < kPilotStatEntries; ++column) {
                int32_t amount = tally->stats[table][column];
                // One message carries 16 bits: a larger amount goes in several.
                while (amount != 0) {
                    // An amount of 40000 goes out as 32767 and then 7233. Negative amounts shrink
                    // toward zero in the same way, so the loop ends for both signs.
                    int16_t part = Clamped16(amount);
                    mNetworker->TallyPlayerScore(tally->player, uint8_t(table), uint8_t(column),
                                                 part);
                    amount -= part;
                }
            }
        }
    }
}

void cOccupant::TransferTallies() {
    if (!mHost) {
        FreeTallies();
        return;
    }
    // 1: a shot of the local player, counted once on the player's occupant; its tally reaches
    // the player's record through the networker, so the record itself is not touched here.
    cIOccupant* player = mHost->GetPlayerOccupant();
    // The shot is entered on the player's occupant because Tally refuses entries on a projectile
    // itself.
    if (player && player != this && mParentID == player->GetNetID() && mParentID != 0) {
        int32_t column = ProjectileShotColumn(mData);
        if (column >= 0) player->Tally(mUserID, column, 1);
    }
    // 2: leadership for whoever ordered this occupant as a target.
    cIFrontEnd* frontEnd = mHost->GetFrontEnd();
    if (IsLocal() && (TypeIs("AIRCRAFT") || TypeIs("NAVAL")) && frontEnd) {
        int32_t count = 0;
        sPilotRecord** records = frontEnd->GetPlayers(&count);
        uint32_t issuer = 0;
        for (int32_t i = 0; records && i < count; ++i) {
            if (!records[i]) continue;
            for (int t = 0; t < kTargetsInOrder; ++t) {
                // Slot 1 of the accepted orders holds the issuer and slots 2 to 6 the targets. An
                // occupant with id 0 matches no slot, and if several records name this target the
                // last one read supplies the issuer.
                if (records[i]->acceptedOrders[2 + t] == int32_t(mNetID) && mNetID != 0) {
                    issuer = uint32_t(records[i]->acceptedOrders[1]);
                }
            }
        }
        if (records) frontEnd->ReleasePlayers(records);
        if (issuer != 0 && !mArcade && !mRelaxed) Tally(issuer, kStatLeadershipPoints, 1);
    }
    // 3-5: the kill.
    if (uint32_t killer = FindKiller()) TallyKill(killer);
    // 6: everything earned goes to the players' records.
    SendTallies();
    FreeTallies();
}
