// libFuzzer harness over every parser that meets bytes from a peer: each message parser as the
// dispatcher would pick it, the bundle splitter, UnpackObject, UnpackPlayer, the creation
// block, the packed player id and the session GUID's text. Besides crashes and sanitizer reports it
// traps when a parsed message does not build and parse back to the same bytes, or a record accepted
// once does not survive a round trip.
#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "Plugins/Network/NetCommon/GuidText.h"
#include "Plugins/Network/NetCommon/MultiMessage.h"
#include "Plugins/Network/NetCommon/NetMessages.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/Network/NetCommon/Packer.h"

namespace {

// Unlike assert, this still stops the process when NDEBUG is defined, so a broken property ends
// the run as a crash the fuzzer can record with its input.
void Require(bool condition) {
    if (!condition) __builtin_trap();
}

// Touches every byte of a view so a view reaching past its message is reported.
volatile uint32_t gSink;
// The total goes to a volatile so the compiler cannot drop the loop; a sanitizer reports only
// reads that really happen. An empty view reads nothing and stores 0.
void Touch(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    gSink = sum;
}
void Touch(std::string_view text) {
    Touch({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// A parsed message builds again, and what it builds parses to the same bytes.
template <class M>
bool Check(std::span<const uint8_t> message, M* out) {
    // A refused message is a normal outcome, not a failure: false tells the caller to leave out
    // alone. Only what the parser accepts has to keep the promises below.
    if (!ParseNetMessage(message, out)) return false;
    // The server bit is taken over from the input, while the stamp's other value is fixed at 0.
    // Both builds use this one stamp, so they can be compared byte for byte.
    sNetStamp stamp{(message[1] & kServerTypeBit) != 0, 0};
    std::vector<uint8_t> built = BuildNetMessage(*out, stamp);
    Require(!built.empty());
    M again;
    Require(ParseNetMessage(built, &again));
    // The two built messages are compared with each other, not with the input, whose stamp may
    // differ from the fixed one used here.
    Require(BuildNetMessage(again, stamp) == built);
    return true;
}

// For messages whose fields need no look after the round trip; the parsed value is dropped.
template <class M>
void CheckOnly(std::span<const uint8_t> message) {
    M m;
    Check(message, &m);
}

// Unpacks a record, packs the object again with all flags and unpacks that into a second object,
// which must agree with the first. It runs both on the packed part of an update message and on the
// raw input, so a refusal simply returns.
void UnpackObjectRecord(std::span<const uint8_t> packed) {
    cNetObject first(16);
    uint32_t customLength = 0;
    if (!UnpackObject(packed.data(), packed.size(), &first, &customLength)) return;
    // The buffer is exactly as long as PackedObjectSize says. If PackObject needs more, or
    // UnpackObject refuses a record of that length, the size calculation and the packer disagree
    // and the run traps.
    std::vector<uint8_t> repacked(PackedObjectSize(first, kNetFlagsAll));
    size_t size = repacked.size();
    Require(PackObject(&first, repacked.data(), &size, kNetFlagsAll));
    cNetObject second;
    Require(UnpackObject(repacked.data(), repacked.size(), &second, nullptr));
    // Flags are compared on their own, then the header's raw bytes from position to its end.
    // Comparing bytes rather than values means that a float NaN, which is never equal to itself,
    // still counts as unchanged when its bits are.
    const size_t from = offsetof(sNetObjectHeader, position);
    Require(first.Header().flags == second.Header().flags);
    Require(std::memcmp(reinterpret_cast<const uint8_t*>(&first.Header()) + from,
                        reinterpret_cast<const uint8_t*>(&second.Header()) + from,
                        kNetObjectHeaderBytes - from) == 0);
}

// The same round trip for a player record. The buffer type gives the record room for its blob, and
// sizeof first tells UnpackPlayer how much it may fill. It starts zeroed so that a refusal can be
// shown to have written nothing.
void UnpackPlayerRecord(std::span<const uint8_t> packed) {
    sPilotRecordBuffer first{};
    if (!UnpackPlayer(packed.data(), packed.size(), &first.record, sizeof first)) {
        // Nothing may have changed.
        sPilotRecordBuffer zero{};
        Require(std::memcmp(&first, &zero, sizeof first) == 0);
        return;
    }
    uint32_t flags = kPilotChangeAll;
    // One byte more than predicted, so a packer that writes one too many shows up as a wrong
    // count. If PackedPlayerSize says 40, the buffer holds 41 and PackPlayer must still return 40.
    std::vector<uint8_t> repacked(PackedPlayerSize(&first.record, flags) + 1);
    size_t size = repacked.size();
    Require(PackPlayer(&first.record, repacked.data(), &size, flags) == repacked.size() - 1);
    sPilotRecordBuffer second{};
    Require(UnpackPlayer(repacked.data(), size, &second.record, sizeof second));
    Require(ComparePlayers(&first.record, &second.record) == 0);
    // A bare record has no room for a blob.
    sPilotRecord bare{};
    // Accepting or refusing are both fine here, so the result is ignored; a write past the bare
    // record is what a sanitizer would report. Only records accepted with the larger room get this
    // far.
    UnpackPlayer(packed.data(), packed.size(), &bare, sizeof bare);
}

// Declared ahead because Dispatch and DispatchBundle call each other.
void Dispatch(std::span<uint8_t> message, int depth);

// Depth is 0 for the input itself and 1 for a fragment. The recursion ends after one level because
// a fragment that is itself a bundle traps before it is dispatched.
void DispatchBundle(std::span<uint8_t> bundle, int depth) {
    Require(depth == 0);  // bundles never nest
    cMultiMessageReader reader(bundle);
    std::span<uint8_t> fragment;
    while (reader.Next(&fragment)) {
        // Checked before the type is read from the header. Dispatch would quietly drop a fragment
        // this short, hiding a splitter that cuts wrongly.
        Require(fragment.size() >= kNetMessageHeaderBytes);
        Require(NetMessageType(fragment) != kMultiMessage);
        Dispatch(fragment, depth + 1);
    }
}

void Dispatch(std::span<uint8_t> message, int depth) {
    // The length test comes first, so an empty input never has its first byte read. Fragments pass
    // through here too, and one with another version is ignored.
    if (message.size() < kNetMessageHeaderBytes || message[0] != kMessageVersion) return;
    switch (NetMessageType(message)) {
        case kObjectCreate: {
            sMsgObjectCreate m;
            if (Check(message, &m)) {
                Touch(m.customData);
                // From byte 16 on, a create message is also an object block: a message of 100
                // bytes gives a block of 84. Whatever the message parser accepts, FromBlock must
                // accept as well, so null traps here.
                auto object = cNetObject::FromBlock(message.subspan(16));
                Require(object != nullptr);
                Touch(object->Block());
            }
            break;
        }
        case kObjectUpdate: {
            sMsgObjectUpdate m;
            if (Check(message, &m)) UnpackObjectRecord(m.packed);
            break;
        }
        case kRawData: {
            sMsgRawData m;
            if (Check(message, &m)) Touch(m.data);
            break;
        }
        case kRawDataReply: {
            sMsgRawDataReply m;
            if (Check(message, &m)) Touch(m.data);
            break;
        }
        case kObjectCollision: {
            sMsgObjectCollision m;
            // The count comes from the peer, so the parser has to refuse anything above 4.
            if (Check(message, &m)) Require(m.extraCount <= 4);
            break;
        }
        case kPlayerJoined: {
            sMsgPlayerJoined m;
            if (Check(message, &m)) {
                // An accepted join must report no blob, and its name must end within its field:
                // strnlen returns kPilotTextBytes when it finds no terminator.
                Require(m.record.blobLength == 0);
                Require(strnlen(m.record.name, kPilotTextBytes) < kPilotTextBytes);
            }
            break;
        }
        case kPlayerChanged: {
            sMsgPlayerChanged m;
            if (Check(message, &m)) UnpackPlayerRecord(m.packed);
            break;
        }
        case kAssignPoints: {
            sMsgAssignPoints m;
            if (Check(message, &m))
                for (uint32_t i = 0; i < m.count; ++i) {
                    // Each delta names a table and an entry in it; both must be in range for every
                    // delta of an accepted message.
                    sScoreDelta d = m.Delta(i);
                    Require(d.table < kPilotStatTables && d.index < kPilotStatEntries);
                }
            break;
        }
        case kTransferOwnership: {
            sMsgTransferOwnership m;
            if (Check(message, &m)) {
                uint32_t sum = 0;
                // Each list has its own count, and its elements are read through the index, so a
                // count larger than the message holds leads to a reported read.
                for (uint32_t i = 0; i < m.transfer.count; ++i) sum += m.transfer[i];
                for (uint32_t i = 0; i < m.keep.count; ++i) sum += m.keep[i];
                gSink = sum;
            }
            break;
        }
        case kObjectStackXFer: {
            sMsgObjectStackXFer m;
            if (Check(message, &m)) Touch(m.data);
            break;
        }
        case kObjectStackPush: {
            sMsgObjectStackPush m;
            if (Check(message, &m)) Touch(m.data);
            break;
        }
        case kSendMapData: {
            sMsgSendMapData m;
            if (Check(message, &m)) Touch(m.name);
            break;
        }
        case kGameStart: {
            sMsgGameStart m;
            if (Check(message, &m)) Touch(m.text);
            break;
        }
        case kWantNewOccupant: {
            sMsgWantNewOccupant m;
            if (Check(message, &m)) {
                Touch(m.textA);
                Touch(m.textB);
            }
            break;
        }
        case kRemoveOccFromPool: {
            sMsgRemoveOccFromPool m;
            if (Check(message, &m)) {
                Touch(m.textA);
                Touch(m.textB);
            }
            break;
        }
        case kRawConfigData: {
            sMsgRawConfigData m;
            if (Check(message, &m)) Touch(m.data);
            break;
        }
        case kMultiMessage:
            // The bundle gets no round trip as a whole; each fragment is checked as a message of
            // its own.
            DispatchBundle(message, depth);
            break;
        // From here to the default, the types get the round trip and nothing more.
        case kPlayerLeft:
            CheckOnly<sMsgPlayerLeft>(message);
            break;
        case kNetIDBlock:
            CheckOnly<sMsgNetIDBlock>(message);
            break;
        case kSetPlayersObject:
            CheckOnly<sMsgSetPlayersObject>(message);
            break;
        case kPing:
            CheckOnly<sMsgPing>(message);
            break;
        case kPingResponse:
            CheckOnly<sMsgPingResponse>(message);
            break;
        case kSetTime:
            CheckOnly<sMsgSetTime>(message);
            break;
        case kDie:
            CheckOnly<sMsgDie>(message);
            break;
        case kGo:
            CheckOnly<sMsgGo>(message);
            break;
        case kObjectRemove:
            CheckOnly<sMsgObjectRemove>(message);
            break;
        case kRequestPlayerState:
            CheckOnly<sMsgRequestPlayerState>(message);
            break;
        case kPlayerReadyPlayers:
            CheckOnly<sMsgPlayerReadyPlayers>(message);
            break;
        case kPlayerReadyObjects:
            CheckOnly<sMsgPlayerReadyObjects>(message);
            break;
        case kAllPlayersInState:
            CheckOnly<sMsgAllPlayersInState>(message);
            break;
        case kSetAlarm:
            CheckOnly<sMsgSetAlarm>(message);
            break;
        case kGroupCreate:
            CheckOnly<sMsgGroupCreate>(message);
            break;
        case kGroupDestroy:
            CheckOnly<sMsgGroupDestroy>(message);
            break;
        case kGroupAssociate:
            CheckOnly<sMsgGroupAssociate>(message);
            break;
        case kNominateHost:
            CheckOnly<sMsgNominateHost>(message);
            break;
        case kObjectStackPop:
            CheckOnly<sMsgObjectStackPop>(message);
            break;
        case kSetGameStatus:
            CheckOnly<sMsgSetGameStatus>(message);
            break;
        case kNewOccupantAck:
            CheckOnly<sMsgNewOccupantAck>(message);
            break;
        case kRequestMapData:
            CheckOnly<sMsgRequestMapData>(message);
            break;
        case kReqWorldDump:
            CheckOnly<sMsgReqWorldDump>(message);
            break;
        case kReqNetIDBlock:
            CheckOnly<sMsgReqNetIDBlock>(message);
            break;
        case kReqGo:
            CheckOnly<sMsgReqGo>(message);
            break;
        case kReqPlayers:
            CheckOnly<sMsgReqPlayers>(message);
            break;
        case kPlayerReady:
            CheckOnly<sMsgPlayerReady>(message);
            break;
        case kLastPlayerSent:
            CheckOnly<sMsgLastPlayerSent>(message);
            break;
        case kLastObjectSent:
            CheckOnly<sMsgLastObjectSent>(message);
            break;
        case kResignAsHost:
            CheckOnly<sMsgResignAsHost>(message);
            break;
        default:
            break;  // reserved and unknown types have no layout
    }
}

}  // namespace

// No byte selects a reader: the whole input goes through each of them in turn, as a message, an
// object record, a player record, an object block, a player id and a GUID's text. Only Dispatch
// gets the writable copy, so the later readers see the input unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of its own, exactly as long as the input, so a read past the end is reported;
    // the bundle splitter writes receive times into it.
    std::vector<uint8_t> message(data, data + size);
    Dispatch(message, 0);
    // The same bytes as bare records.
    UnpackObjectRecord({data, size});
    UnpackPlayerRecord({data, size});
    // Raw input need not be a valid block, so null is accepted here, unlike after a parsed create
    // message.
    if (auto object = cNetObject::FromBlock({data, size})) Touch(object->Block());
    // The player id opening a packed record: the first four bytes, little-endian, or 0.
    const uint32_t id = GetPackedPlayerID(data, size);
    // Bytes 01 02 00 00 must give 513, and three bytes or fewer give 0. Each byte is widened
    // before its shift, so a top byte of 0x80 or more does not overflow a signed int.
    Require(size < 4 ? id == 0
                     : id == (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                              uint32_t(data[3]) << 24));
    // The same bytes as a session GUID's text: accepted text prints back the same, lower-cased.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (std::optional<GUID> guid = GuidFromHex32(text)) {
        const std::string printed = GuidToHex32(*guid);
        // Accepted text is exactly 32 characters, which also keeps the loop below inside both
        // strings. Text starting "AB" must print as "ab"; the cast keeps a negative char away from
        // tolower, which is undefined for it.
        Require(printed.size() == 32 && printed.size() == text.size());
        for (size_t i = 0; i < 32; ++i) Require(printed[i] == std::tolower(uint8_t(text[i])));
    }
    return 0;
}
