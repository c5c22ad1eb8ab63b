// The front-end messages players send each other as raw network data: flight slots, orders
// and chat lines, behind a u32 3 that tells the host to route them here. A received message
// is checked against its kind's length and against who may send it before anything changes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Include/cINetworker.h"
#include "Include/sByteReader.h"
#include "Include/sByteWriter.h"
#include "Include/sPilotRecord.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Model/Roster.h"

namespace {

constexpr uint32_t kFrontEndMessage = 3;
constexpr uint32_t kKindSlot = 1;
constexpr uint32_t kKindOrders = 2;
constexpr uint32_t kKindChat = 3;
constexpr int32_t kSlotBytes = 8;
constexpr int32_t kOrdersBytes = 33;
constexpr int32_t kChatHeadBytes = 8;
constexpr int32_t kMinChatBytes = 10;
constexpr int32_t kChatBufferBytes = 520;
constexpr int32_t kChatLineTemplate = 3230;
static_assert(kChatHeadBytes + 2 * (cRoster::kMaxChatChars + 1) <= kChatBufferBytes);

cWideText NameOf(const sPilotRecord& record) {
    cWideText name;
    const size_t length = strnlen(record.name, sizeof record.name);
    for (size_t i = 0; i < length; ++i) name.Text().push_back(char16_t(uint8_t(record.name[i])));
    return name;
}

bool ComposeWithName(const cWideText& name, const cWideText& text, cWideText* out) {
    out->Clear();
    cTextModule* module = cTextModule::Instance();
    int32_t handle = 0;
    if (!module || !module->BeginSentence(kChatLineTemplate, &handle)) return false;
    module->AddSentenceText(handle, name);
    module->AddSentenceText(handle, text);
    return module->EndSentence(handle, out);
}

}  // namespace

bool cRoster::ComposeChatLine(const cWideText& text, cWideText* out) {
    if (!out) return false;
    out->Clear();
    sPilotRecord* record = nullptr;
    if (!GetLocalRecord(&record)) return false;
    return ComposeWithName(NameOf(*record), text, out);
}

bool cRoster::SendChatToAll(const cWideText& text) {
    cWideText line;
    return ComposeChatLine(text, &line) && SendChatMessage(0, line);
}

bool cRoster::SendChatToSide(const cWideText& text, int32_t side) {
    cWideText line;
    return ComposeChatLine(text, &line) && SendNoticeToSide(line, side);
}

bool cRoster::SendNoticeToSide(const cWideText& line, int32_t side) {
    const int32_t group = GetSideGroupId(side);
    if (group != 0) return SendChatMessage(group, line);
    // Without the side's group the line goes to each player of the side: sent to everybody it
    // would reach the other side too.
    std::vector<int32_t> players;
    if (!ListPlayersOnSide(side, &players)) return false;
    bool sent = true;
    for (int32_t player : players) sent = SendChatMessage(player, line) && sent;
    return sent;
}

bool cRoster::SendChatToPlayer(const cWideText& text, int32_t player) {
    cWideText line;
    return ComposeChatLine(text, &line) && SendChatMessage(player, line);
}

bool cRoster::ShowChatLocally(const cWideText& text) {
    int32_t id = 0;
    return GetLocalPlayerId(&id) && SendChatMessage(id, text);
}

bool cRoster::SendFrontEndMessage(const void* inner, int32_t length, int32_t target) {
    cINetworker* networker = Networker();
    int32_t localId = 0;
    if (!networker || !inner || length < 0 || !GetLocalPlayerId(&localId)) return false;
    std::vector<uint8_t> buffer(size_t(length) + 4, 0);
    sByteWriter out(buffer.data(), buffer.size());
    out.U32(kFrontEndMessage);
    out.Bytes(inner, size_t(length));
    networker->SendRawData(uint32_t(target), uint32_t(buffer.size()), buffer.data(), 0, false);
    // A broadcast reaches every other player; the sender takes part in it here.
    if (target == 0) return HandleFrontEndMessage(inner, length, 0);
    return true;
}

bool cRoster::ReceiveFrontEndMessage(const void* inner, int32_t length, int32_t sender) {
    if (sender == 0) return inner && length >= 4;
    return HandleFrontEndMessage(inner, length, sender);
}

bool cRoster::HandleFrontEndMessage(const void* inner, int32_t length, int32_t sender) {
    if (!inner || length < 4) return false;
    sByteReader in(static_cast<const uint8_t*>(inner), size_t(length));
    int32_t localId = 0;
    GetLocalPlayerId(&localId);
    // Sender 0 is this machine's own broadcast.
    const int32_t from = sender == 0 ? localId : sender;
    switch (in.U32()) {
        case kKindSlot: {
            // Only the host player hands out flight slots; anyone else could reseat or refuse
            // this player.
            if (length != kSlotBytes || from != GetHostPlayerId()) return false;
            return SetLocalFlightSlot(int32_t(in.U32() & 0xFF));
        }
        case kKindOrders: {
            if (length != kOrdersBytes) return false;
            const bool accepted = in.U8() != 0;
            sOrderBlock block{};
            in.Copy(&block, sizeof block);
            return ReceiveOrders(from, accepted, block);
        }
        case kKindChat: {
            if (length < kMinChatBytes) return false;
            cWideText text;
            if (in.U32() > 0) {
                // No line is longer than a sender could send.
                while (in.Left() >= 2 && text.GetLength() < kMaxChatChars) {
                    const char16_t c = char16_t(in.U16());
                    if (c == 0) break;
                    text.Text().push_back(c);
                }
            }
            cWideText shown;
            if (!ChatNameIsSenders(text, from, &shown)) return false;
            ShowChat(shown);
            return true;
        }
        default:
            return false;
    }
}

// A line from another player in the form of a chat line ("name: text") shows that player's own
// name: one that does not start with it gets it put in front. A line without the form is one of
// the game's notices to a side (a buoy deployed), which every machine sends under no name.
bool cRoster::ChatNameIsSenders(const cWideText& text, int32_t sender, cWideText* shown) {
    *shown = text;
    int32_t localId = 0;
    GetLocalPlayerId(&localId);
    if (sender == localId) return true;
    const sPilotRecord* record = GetPlayerRecord(sender);
    if (!record) return true;
    cWideText prefix, separator;
    if (!ComposeWithName(NameOf(*record), cWideText(), &prefix) ||
        !ComposeWithName(cWideText(), cWideText(), &separator))
        return true;
    const std::u16string& line = text.Text();
    if (line.compare(0, prefix.Text().size(), prefix.Text()) == 0) return true;
    if (separator.Text().empty() || line.find(separator.Text()) == std::u16string::npos)
        return true;
    return ComposeWithName(NameOf(*record), text, shown);
}

bool cRoster::SendFlightSlot(int32_t player, int32_t slot) {
    uint8_t inner[kSlotBytes] = {};
    sByteWriter out(inner, sizeof inner);
    out.U32(kKindSlot);
    out.U32(uint32_t(slot));
    return SendFrontEndMessage(inner, kSlotBytes, player);
}

bool cRoster::SendOrders(int32_t player, bool accepted, const sOrderBlock& block) {
    uint8_t inner[kOrdersBytes] = {};
    sByteWriter out(inner, sizeof inner);
    out.U32(kKindOrders);
    out.U8(accepted ? 1 : 0);
    out.Bytes(&block, sizeof block);
    return SendFrontEndMessage(inner, kOrdersBytes, player);
}

bool cRoster::SendChatMessage(int32_t target, const cWideText& text) {
    uint8_t buffer[kChatBufferBytes] = {};
    const int32_t chars = std::min(text.GetLength(), kMaxChatChars);
    const uint32_t size = uint32_t(2 * chars + 2);  // the characters and a terminating zero
    sByteWriter out(buffer, sizeof buffer);
    out.U32(kKindChat);
    out.U32(size);
    for (int32_t i = 0; i < chars; ++i) out.U16(uint16_t(text.GetChar(i)));
    return SendFrontEndMessage(buffer, int32_t(size) + kChatHeadBytes, target);
}

bool cRoster::SetLocalFlightSlot(int32_t slot) {
    sPilotRecord* record = nullptr;
    if (!GetLocalRecord(&record)) return false;
    record->flightSlot = uint8_t(slot);
    return PublishLocalRecord();
}
