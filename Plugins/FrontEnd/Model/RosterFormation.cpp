// Flight slots and orders. Every machine keeps the same formation table, in rank order, so
// that any of them can take over as host player; only the host player's machine sends the
// slots out.
#include <cstddef>
#include <cstring>

#include "Include/sPilotRecord.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Model/Roster.h"

namespace {

constexpr int32_t kSlotsPerSide = 10;
// Slots 0 to 4 are paired with 5 to 9: the wingman of slot s sits in slot s + 5, so slot 2 leads
// slot 7.
constexpr int32_t kFirstWingmanSlot = 5;
// This limit is held against the whole formation table, not against the entries of one side.
constexpr size_t kMaxUnsidedEntries = 20;
constexpr int32_t kOrderCodes = 8;
constexpr int32_t kOrderTextOneTarget = 3201;
constexpr int32_t kOrdersAcceptedText = 3220;
constexpr int32_t kOrdersDeclinedText = 3221;

std::string NameOf(const sPilotRecord& record) {
    return std::string(record.name, strnlen(record.name, sizeof record.name));
}

// The record is packed: its order blocks are copied as bytes, never bound as int arrays.
sOrderBlock ReadBlock(const sPilotRecord& record, bool accepted) {
    const size_t at =
        accepted ? offsetof(sPilotRecord, acceptedOrders) : offsetof(sPilotRecord, pendingOrders);
    sOrderBlock block;
    std::memcpy(&block, reinterpret_cast<const uint8_t*>(&record) + at, sizeof block);
    return block;
}

void WriteBlock(sPilotRecord* record, bool accepted, const sOrderBlock& block) {
    const size_t at =
        accepted ? offsetof(sPilotRecord, acceptedOrders) : offsetof(sPilotRecord, pendingOrders);
    std::memcpy(reinterpret_cast<uint8_t*>(record) + at, &block, sizeof block);
}
// ReadBlock and WriteBlock copy sizeof(sOrderBlock) bytes at a field's offset; a block of another
// size would run into the neighbouring fields or leave part of the orders behind.
static_assert(sizeof(sOrderBlock) == sizeof(sPilotRecord::pendingOrders));

// Targets beyond kOrderTargets are dropped without an error, and places that are not filled keep
// what sOrderBlock's own construction gives them.
sOrderBlock MakeBlock(int32_t code, int32_t issuer, const std::vector<int32_t>& targets) {
    sOrderBlock block;
    block.code = code;
    block.issuer = issuer;
    for (size_t i = 0; i < size_t(kOrderTargets) && i < targets.size(); ++i)
        block.targets[i] = targets[i];
    return block;
}

bool SendText(cRoster* roster, int32_t textId, int32_t player) {
    cTextModule* module = cTextModule::Instance();
    cWideText text;
    return module && module->LoadText(textId, &text) && roster->SendChatToPlayer(text, player);
}

}  // namespace

// ---- Formations ----

bool cRoster::AssignFlightSlots() {
    // This has to come before the slots are dealt out. A player who left and came back under a new
    // id would otherwise find the name still bound to the old id and be refused with
    // kSlotNameTaken.
    ForgetDepartedPlayers();
    for (int32_t side : {-1, 0, 1})
        if (!AssignFlightSlotsOnSide(side)) return false;
    return true;
}

bool cRoster::AssignFlightSlotsOnSide(int32_t side) {
    std::vector<int32_t> players;
    if (!ListSidePlayersByRank(side, &players)) return false;
    // Rank order matters: each new entry raises the next free slot on its side, so machines that
    // walked the players in another order would build different tables.
    for (int32_t player : players) AssignFlightSlot(player);
    return true;
}

bool cRoster::AssignFlightSlot(int32_t player) {
    const sPilotRecord* record = GetPlayerRecord(player);
    if (!record) return false;
    // A slot value from kSlotRosterFull up is a refusal the player has already taken over into the
    // record, so there is nothing left to decide.
    if (record->flightSlot >= kSlotRosterFull || record->sideCode == 0) return true;
    int32_t side = -1;
    GetPlayerSide(player, &side);
    sFormationEntry* entry = nullptr;
    FindFormationEntry(NameOf(*record), &entry);
    int32_t slot = 0;
    if (entry) {
        // An entry bound to a present player belongs to that player alone; the same name under
        // another id is refused. An entry with id 0 is kept for someone who left, who gets the old
        // slot back only on the same side.
        if (entry->playerId != 0)
            slot = entry->playerId == uint32_t(player) ? entry->slot : kSlotNameTaken;
        else
            slot = entry->side == side ? entry->slot : kSlotSideChanged;
    } else {
        bool found = false;
        FindFreeFlightSlot(side, &found, &slot);
        if (!found) slot = kSlotRosterFull;
    }
    // One number carries both outcomes: below kSlotsPerSide it is a slot, otherwise a refusal
    // code.
    return slot < kSlotsPerSide ? GrantFlightSlot(player, slot) : RefuseFlightSlot(player, slot);
}

// The answer is in found; the return value is true even when the side is full.
bool cRoster::FindFreeFlightSlot(int32_t side, bool* found, int32_t* slot) const {
    if (found) *found = false;
    if (slot) *slot = 0;
    // Players without a side are only counted against the table limit, and slot stays 0 for them.
    if (side == -1) {
        if (mFormation.size() < kMaxUnsidedEntries && found) *found = true;
        return true;
    }
    int32_t next = 0;
    // Takes the highest slot in use plus one and does not fill gaps: slots 0, 1 and 3 give 4.
    // Entries of departed players count too, which keeps their places reserved. Once slot 9 is
    // taken, next is 10 and nothing is found.
    for (const auto& [name, entry] : mFormation)
        if (entry.side == side && entry.slot + 1 > next) next = entry.slot + 1;
    if (next < kSlotsPerSide) {
        if (found) *found = true;
        if (slot) *slot = next;
    }
    return true;
}

// Each machine records the entry, but only the host player's goes on to send the slot. If the name
// already has an entry, that entry's slot is the one sent, not the argument.
bool cRoster::GrantFlightSlot(int32_t player, int32_t slot) {
    if (slot < 0 || slot >= kSlotsPerSide) return false;
    const sPilotRecord* record = GetPlayerRecord(player);
    if (!record) return false;
    if (record->flightSlot >= kSlotRosterFull) return true;
    const std::string name = NameOf(*record);
    sFormationEntry* entry = nullptr;
    FindFormationEntry(name, &entry);
    if (!entry) {
        sFormationEntry made;
        made.name = name;
        made.slot = slot;
        GetPlayerSide(player, &made.side);
        made.playerId = uint32_t(player);
        AddFormationEntry(made);
        // The table holds its own copy, so the entry is looked up again; changes made to the local
        // one would be lost.
        FindFormationEntry(name, &entry);
        if (!entry) return false;
    }
    entry->playerId = uint32_t(player);
    // The player's published record now shows the slot, so the grant has arrived. Clearing sent
    // lets it go out again should the record later differ.
    if (record->flightSlot == entry->slot) {
        entry->sent = false;
        return true;
    }
    bool host = false;
    // Until the record catches up, sent stops each further pass from repeating the message. A
    // failed send leaves it false, so the next pass tries again.
    if (!entry->sent && IsLocalPlayerHost(&host) && host && SendFlightSlot(player, entry->slot))
        entry->sent = true;
    return true;
}

// Sends a player at most one refusal for as long as mRefusals holds the id. The id is noted only
// after a successful send, so a failed one is retried. On other machines this does nothing and
// still returns true.
bool cRoster::RefuseFlightSlot(int32_t player, int32_t code) {
    if (code < kSlotRosterFull) return false;
    bool host = false;
    if (mRefusals.count(player) || !IsLocalPlayerHost(&host) || !host) return true;
    if (SendFlightSlot(player, code)) MarkRefusalSent(player);
    return true;
}

// An entry already stored under the name is left untouched, and the result is then false.
bool cRoster::AddFormationEntry(const sFormationEntry& entry) {
    return mFormation.emplace(entry.name, entry).second;
}

// Hands out a pointer to the stored entry itself, so callers change the table through it. A
// missing name shows as null, not as a false return.
bool cRoster::FindFormationEntry(const std::string& name, sFormationEntry** out) {
    auto it = mFormation.find(name);
    if (out) *out = it == mFormation.end() ? nullptr : &it->second;
    return true;
}

bool cRoster::ClearFormationTable() {
    mFormation.clear();
    return true;
}

// Only the binding to the player id goes; name, side and slot stay, which is how a returning
// player recovers the place. Dropping the refusals of absent ids allows a new refusal if such an
// id appears again.
bool cRoster::ForgetDepartedPlayers() {
    for (auto& [name, entry] : mFormation) {
        if (entry.playerId != 0 && !GetPlayerRecord(int32_t(entry.playerId))) {
            entry.playerId = 0;
            entry.sent = false;
        }
    }
    std::erase_if(mRefusals, [this](int32_t player) { return !GetPlayerRecord(player); });
    return true;
}

bool cRoster::IsRefusalSent(int32_t player, bool* sent) const {
    if (sent) *sent = mRefusals.count(player) != 0;
    return true;
}

// ---- Orders ----

bool cRoster::GiveOrders(int32_t target, int32_t code, const std::vector<int32_t>& targets) {
    int32_t localId = 0;
    if (!GetLocalPlayerId(&localId)) return false;
    const sOrderBlock block = MakeBlock(code, localId, targets);
    int32_t slot = kSlotNone;
    if (!GetFlightSlot(target, &slot)) return false;
    // Orders to a wingman's slot or to oneself take effect at once; others arrive as pending, and
    // the receiver answers with AcceptOrders or DeclineOrders.
    const bool accepted = slot >= kFirstWingmanSlot || target == localId;
    if (!SendOrders(target, accepted, block)) return false;
    if (target != localId) {
        cWideText text;
        if (ComposeOrderText(code, targets, &text)) SendChatToPlayer(text, target);
    }
    return true;
}

bool cRoster::ReceiveOrders(int32_t sender, bool accepted, const sOrderBlock& block) {
    // The issuer named in the block must be the player who sent it.
    if (block.issuer != sender) return false;
    sPilotRecord* record = nullptr;
    if (!GetLocalRecord(&record)) return false;
    // The pending block is written in both cases, so it holds the latest orders received even when
    // they needed no answer.
    WriteBlock(record, false, block);
    if (accepted) {
        WriteBlock(record, true, block);
        record->orderState = kOrdersNone;
    } else {
        record->orderState = kOrdersPending;
    }
    return PublishLocalRecord();
}

bool cRoster::AcceptOrders() {
    sPilotRecord* record = nullptr;
    if (!GetLocalRecord(&record) || record->orderState != uint32_t(kOrdersPending)) return false;
    record->orderState = kOrdersNone;
    // The block and the slot are copied out before the record is published, and the reply and the
    // passing on below work from these copies.
    const sOrderBlock accepted = ReadBlock(*record, false);
    WriteBlock(record, true, accepted);
    const int32_t slot = record->flightSlot;
    PublishLocalRecord();
    SendText(this, kOrdersAcceptedText, accepted.issuer);
    // A leader hands accepted orders on: from slot 1 they go to the same side's player in slot 6.
    // GiveOrders makes the local player their issuer and, as 6 is a wingman's slot, they need no
    // further answer.
    if (slot < kFirstWingmanSlot) {
        int32_t side = -1;
        GetLocalSide(&side);
        bool found = false;
        int32_t wingman = 0;
        FindPlayerBySlot(side, slot + kFirstWingmanSlot, &found, &wingman);
        if (found) {
            std::vector<int32_t> targets;
            for (int32_t t : accepted.targets)
                if (t != -1) targets.push_back(t);
            GiveOrders(wingman, accepted.code, targets);
        }
    }
    return true;
}

bool cRoster::DeclineOrders() {
    sPilotRecord* record = nullptr;
    if (!GetLocalRecord(&record) || record->orderState != uint32_t(kOrdersPending)) return false;
    // Only the state changes; the declined block stays readable through GetPendingOrders.
    record->orderState = kOrdersDeclined;
    const int32_t issuer = ReadBlock(*record, false).issuer;
    PublishLocalRecord();
    SendText(this, kOrdersDeclinedText, issuer);
    return true;
}

// Outputs are reset first, so a player without a record yields code -1, issuer -1 and no targets.
// Empty places, marked -1, are left out of the list.
bool cRoster::GetOrders(int32_t player, bool accepted, int32_t* code, int32_t* issuer,
                        std::vector<int32_t>* targets) {
    if (code) *code = -1;
    if (issuer) *issuer = -1;
    if (targets) targets->clear();
    const sPilotRecord* record = GetPlayerRecord(player);
    if (!record) return false;
    const sOrderBlock block = ReadBlock(*record, accepted);
    if (code) *code = block.code;
    if (issuer) *issuer = block.issuer;
    if (targets)
        for (int32_t t : block.targets)
            if (t != -1) targets->push_back(t);
    return true;
}

bool cRoster::GetPendingOrders(int32_t player, int32_t* code, int32_t* issuer,
                               std::vector<int32_t>* targets) {
    return GetOrders(player, false, code, issuer, targets);
}

bool cRoster::GetAcceptedOrders(int32_t player, int32_t* code, int32_t* issuer,
                                std::vector<int32_t>* targets) {
    return GetOrders(player, true, code, issuer, targets);
}

// Writes the block alone and leaves orderState as it was; SetOrderState changes that separately.
bool cRoster::SetOrders(bool accepted, int32_t code, int32_t issuer,
                        const std::vector<int32_t>& targets) {
    sPilotRecord* record = nullptr;
    if (!GetLocalRecord(&record)) return false;
    WriteBlock(record, accepted, MakeBlock(code, issuer, targets));
    return PublishLocalRecord();
}

bool cRoster::SetPendingOrders(int32_t code, int32_t issuer, const std::vector<int32_t>& targets) {
    return SetOrders(false, code, issuer, targets);
}

bool cRoster::SetAcceptedOrders(int32_t code, int32_t issuer, const std::vector<int32_t>& targets) {
    return SetOrders(true, code, issuer, targets);
}

bool cRoster::SetOrderState(int32_t state) {
    sPilotRecord* record = nullptr;
    if (!GetLocalRecord(&record)) return false;
    record->orderState = uint32_t(state);
    return PublishLocalRecord();
}

// Brings the local player's two order blocks in line with who and what still exists, and publishes
// the record once at the end if either block changed.
bool cRoster::PruneOrders() {
    sPilotRecord* record = nullptr;
    int32_t localId = 0;
    if (!GetLocalPlayerId(&localId) || !GetLocalRecord(&record)) return false;
    bool changedAny = false;
    for (bool accepted : {true, false}) {
        sOrderBlock block = ReadBlock(*record, accepted);
        if (block.code == -1) continue;
        bool changed = false;
        // Orders outlive the player who gave them: the local player takes over as issuer, so the
        // block does not name someone who is gone.
        if (!GetPlayerRecord(block.issuer)) {
            block.issuer = localId;
            changed = true;
        }
        sOrderBlock kept = block;
        int32_t count = 0;
        // Surviving targets are packed to the front: 7, 9, 4 with 9 gone becomes 7, 4 and then -1
        // in the places left.
        for (int32_t& t : kept.targets) t = -1;
        for (int32_t t : block.targets) {
            if (t == -1) continue;
            bool exists = false;
            OccupantExists(t, &exists);
            if (exists)
                kept.targets[count++] = t;
            else
                changed = true;
        }
        // Orders without a target are void. Code -1 marks the block empty, and the check at the
        // top of the loop skips it on the next call.
        if (count == 0) {
            kept.code = -1;
            kept.issuer = localId;
            changed = true;
        }
        if (!changed) continue;
        changedAny = true;
        WriteBlock(record, accepted, kept);
        // With the pending block emptied there is nothing left to answer, and clearing the state
        // makes AcceptOrders and DeclineOrders return false.
        if (!accepted && kept.code == -1 && record->orderState == uint32_t(kOrdersPending))
            record->orderState = kOrdersNone;
    }
    if (changedAny) PublishLocalRecord();
    return true;
}

// The output is cleared first, so it is empty if the code is outside 0 to 7 or the text module is
// absent.
bool cRoster::ComposeOrderText(int32_t code, const std::vector<int32_t>& targets, cWideText* out) {
    if (out) out->Clear();
    cTextModule* module = cTextModule::Instance();
    if (!out || code < 0 || code >= kOrderCodes || !module) return false;
    const int32_t n = int32_t(std::min<size_t>(targets.size(), kOrderTargets));
    // Each number of targets has its own sentence: none or one uses 3201, two 3202 and three 3201
    // - 1 + 3 = 3203. The parts added below must therefore match n, the order's name first and
    // then the targets in turn.
    const int32_t templateId = n <= 1 ? kOrderTextOneTarget : kOrderTextOneTarget - 1 + n;
    int32_t handle = 0;
    if (!module->BeginSentence(templateId, &handle)) return false;
    module->AddSentenceTableText10(handle, code);  // the order's name, texts 150-157
    for (int32_t i = 0; i < n; ++i) module->AddSentenceOccupantType(handle, targets[size_t(i)]);
    return module->EndSentence(handle, out);
}
