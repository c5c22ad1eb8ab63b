/*
 * Runs several players' machines in one process, with an in-memory relay in place of a network and
 * a phrase table that fills in sentences. Join builds a machine and links it to the relay, which
 * its networker needs for nearly every call. SendRawData only queues bytes; Deliver later hands
 * them to the receiving rosters, while player changes reach the other registries at once. A
 * sentence goes through Begin, the Add calls, Compose and Copy under one handle.
 */
#include "tests/Plugins/FrontEnd/RosterMachines.h"

#include <algorithm>
#include <cstring>

bool cSubstitutingPhrases::Begin(int32_t templateId, int32_t* handle) {
    auto found = texts.find(templateId);
    if (found == texts.end()) return false;
    *handle = mNext++;
    mSentences[*handle].form = found->second;
    return true;
}

bool cSubstitutingPhrases::AddWideString(int32_t handle, const std::u16string& text) {
    auto found = mSentences.find(handle);
    if (found == mSentences.end()) return false;
    found->second.args.push_back(text);
    return true;
}

bool cSubstitutingPhrases::AddOccupant(int32_t handle, int32_t netId) {
    std::u16string name = u"occ";
    for (char c : std::to_string(netId)) name.push_back(char16_t(c));
    return AddWideString(handle, name);
}

// Index 2 reads text 152; an index without a text adds an empty argument, so later arguments keep
// their numbers.
bool cSubstitutingPhrases::AddTableText10(int32_t handle, int32_t index) {
    return AddWideString(handle, texts[150 + index]);
}

// Replaces %0 to %8 by the arguments in the order added: "%1 hit %0" with "A" and "B" gives "B hit
// A" and a length of 8, the closing zero included. A mark without its argument vanishes, and any
// other % stays as written.
bool cSubstitutingPhrases::Compose(int32_t handle, int32_t* length) {
    auto found = mSentences.find(handle);
    if (found == mSentences.end()) return false;
    sSentence& s = found->second;
    s.composed.clear();
    for (size_t i = 0; i < s.form.size(); ++i) {
        if (s.form[i] == u'%' && i + 1 < s.form.size() && s.form[i + 1] >= u'0' &&
            s.form[i + 1] <= u'8') {
            const size_t arg = size_t(s.form[i + 1] - u'0');
            if (arg < s.args.size()) s.composed += s.args[arg];
            ++i;
        } else {
            s.composed.push_back(s.form[i]);
        }
    }
    *length = int32_t(s.composed.size()) + 1;
    return true;
}

// The count includes the closing zero, so 5 copies at most four characters. Success frees the
// sentence and a second Copy of the handle fails; a count below 1 leaves it in place.
bool cSubstitutingPhrases::Copy(int32_t handle, int32_t count, char16_t* buffer) {
    auto found = mSentences.find(handle);
    if (found == mSentences.end() || count < 1) return false;
    const std::u16string& text = found->second.composed;
    const size_t n = std::min(text.size(), size_t(count - 1));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    mSentences.erase(found);
    return true;
}

bool cSubstitutingPhrases::LoadText(int32_t textId, std::u16string* text) {
    auto found = texts.find(textId);
    *text = found == texts.end() ? u"" : found->second;
    return found != texts.end();
}

int32_t cRelayNetworker::ChangePlayer(uint32_t playerId, const sPilotRecord* record) {
    for (auto& [other, machine] : relay->machines)
        if (other != id) machine->registry.PlayerChanged(record);
    (void)playerId;
    return 0;
}

uint32_t cRelayNetworker::GetHostPlayerID() {
    return relay->hostId;
}

int32_t cRelayNetworker::SendRawData(uint32_t to, uint32_t length, const uint8_t* data, uint32_t,
                                     bool) {
    // The bytes are copied because delivery comes after this call returns.
    relay->queue.emplace_back(id, to, std::vector<uint8_t>(data, data + length));
    return 0;
}

// Asks each machine's registry about that machine's own player; a missing record counts as not in
// the state.
bool cRelayNetworker::AreAllPlayersInState(int32_t state) {
    if (!relay) return false;
    for (auto& [playerId, machine] : relay->machines) {
        const sPilotRecord* own = machine->registry.GetPlayer(playerId);
        if (!own || own->pilotState != uint32_t(state)) return false;
    }
    return true;
}

bool cRelayNetworker::GroupCreate(int32_t group) {
    relay->groups.insert(group);
    return true;
}

bool cRelayNetworker::GroupDestroy(int32_t group) {
    relay->groups.erase(group);
    relay->groupMembers.erase(group);
    return true;
}

bool cRelayNetworker::GroupJoin(int32_t group) {
    relay->groupMembers[group].insert(id);
    return true;
}

bool cRelayNetworker::GroupResign(int32_t group) {
    relay->groupMembers[group].erase(id);
    return true;
}

// Gives the address that Deliver resolves back to the group, or 0 for a group not created.
int32_t cRelayNetworker::GetGroupID(int32_t group) {
    return relay->groups.count(group) ? cRelay::kGroupIdBase + group : 0;
}

sMachine::sMachine(uint32_t playerId) {
    user.id = playerId;
    networker.id = playerId;
    host.registry = &registry;
    host.networker = &networker;
    host.user = &user;
    roster = std::make_unique<cRoster>(&host);
    // The sink captures this, so a machine must not move; the relay holds it by pointer.
    roster->SetChatSink([this](const cWideText& line) { chat.push_back(line.Text()); });
}

sMachine& cRelay::Join(uint32_t id, const std::string& name, int32_t rank) {
    auto machine = std::make_unique<sMachine>(id);
    machine->networker.relay = this;
    sPilotRecordBuffer buffer{};
    sPilotRecord& record = buffer.record;
    record.playerId = id;
    std::strncpy(record.name, name.c_str(), sizeof record.name - 1);
    record.stats[1][36] = rank;
    record.flightSlot = 255;
    // Introductions go both ways: each present machine learns of the newcomer, and the newcomer
    // gets each one's own record.
    for (auto& [other, existing] : machines) {
        existing->registry.PlayerJoined(&record);
        machine->registry.PlayerJoined(existing->registry.GetPlayer(other));
    }
    machine->registry.PlayerJoined(&record);
    sMachine& made = *machine;
    machines[id] = std::move(machine);
    if (hostId == 0) hostId = id;
    return made;
}

void cRelay::Leave(uint32_t id) {
    // Erased first, so only the remaining machines hear of the departure.
    machines.erase(id);
    for (auto& [group, members] : groupMembers) members.erase(id);
    for (auto& [other, machine] : machines) machine->registry.PlayerLeft(id, id == hostId);
}

void cRelay::Deliver() {
    // Handling a message may queue more; the limit ends an endless exchange and leaves the rest
    // queued.
    for (int32_t n = 0; n < 10000 && !queue.empty(); ++n) {
        auto [from, to, bytes] = queue.front();
        queue.pop_front();
        uint32_t kind = 0;
        if (bytes.size() < 4) continue;
        std::memcpy(&kind, bytes.data(), 4);
        if (kind != 3) continue;
        std::vector<uint32_t> targets;
        if (to == 0) {
            for (auto& [id, machine] : machines)
                if (id != from) targets.push_back(id);
        } else if (to > uint32_t(kGroupIdBase) && to <= uint32_t(kGroupIdBase) + 3) {
            for (uint32_t id : groupMembers[int32_t(to) - kGroupIdBase])
                if (id != from) targets.push_back(id);
        } else if (machines.count(to)) {
            targets.push_back(to);
        }
        for (uint32_t id : targets) {
            // Handling by an earlier target may have removed this machine.
            if (!machines.count(id)) continue;
            ++delivered;
            machines[id]->roster->HandleFrontEndMessage(bytes.data() + 4, int32_t(bytes.size() - 4),
                                                        int32_t(from));
        }
    }
}

void cRelay::Frame() {
    // Messages queued here wait until every machine has assigned its slots.
    for (auto& [id, machine] : machines) machine->roster->AssignFlightSlots();
    Deliver();
}
