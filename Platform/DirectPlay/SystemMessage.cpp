/*
 * Turns a system message into bytes and back, and gives a drop reason as text. The type goes first
 * and decides which fields follow, so the writer and the parser must list the same fields in the
 * same order for each type. Texts travel as a count and then their characters, with caps that both
 * sides share.
 */
#include <algorithm>

#include "Include/sByteReader.h"
#include "Include/sByteWriter.h"
#include "Platform/DirectPlay.h"

namespace {
// Writes a system message's fields; with a measuring writer it counts them.
void WriteSystemMessage(sByteWriter& w, const sDpSystemMessage& m) {
    w.U32(m.type);
    switch (m.type) {
        case kDpSysCreatePlayer: {
            w.U32(m.playerId);
            w.Bytes(m.data, kDpPlayerDataBytes);
            // A longer name is cut, not refused, and the count is taken after the cut so that it
            // matches the characters written.
            size_t n = std::min<size_t>(m.text.size(), kDpMaxPlayerNameChars);
            w.U8(uint8_t(n));
            w.Bytes(m.text.data(), n);
            break;
        }
        case kDpSysDestroyPlayer:
            w.U32(m.playerId);
            w.U32(m.reason);
            break;
        case kDpSysSessionLost:
            w.U32(m.reason);
            break;
        case kDpSysChat: {
            w.U32(m.playerId);
            w.U32(m.toId);
            size_t n = std::min<size_t>(m.text.size(), kDpMaxChatChars);
            w.U16(uint16_t(n));
            w.Bytes(m.text.data(), n);
            break;
        }
        default:
            break;
    }
}
}  // namespace

std::vector<uint8_t> DpBuildSystemMessage(const sDpSystemMessage& m) {
    // The same writer runs twice, so the size cannot drift from the fields: a chat of "hi"
    // measures 4 + 4 + 4 + 2 + 2 = 16 bytes.
    sByteWriter measure = sByteWriter::Measuring();
    WriteSystemMessage(measure, m);
    std::vector<uint8_t> out(measure.Size());
    sByteWriter w(out.data(), out.size());
    WriteSystemMessage(w, m);
    return out;
}

// On false, out may already hold some of the fields, so use it after true.
bool DpParseSystemMessage(std::span<const uint8_t> bytes, sDpSystemMessage* out) {
    sByteReader r(bytes);
    *out = sDpSystemMessage{};
    out->type = r.U32();
    switch (out->type) {
        case kDpSysCreatePlayer: {
            out->playerId = r.U32();
            r.Copy(out->data, kDpPlayerDataBytes);
            uint8_t n = r.U8();
            // The builder cuts at this cap, so a larger count did not come from it.
            if (n > kDpMaxPlayerNameChars) r.Fail();
            out->text = std::string(r.Chars(n));
            break;
        }
        case kDpSysDestroyPlayer:
            out->playerId = r.U32();
            out->reason = r.U32();
            break;
        case kDpSysChat: {
            out->playerId = r.U32();
            out->toId = r.U32();
            uint16_t n = r.U16();
            if (n > kDpMaxChatChars) r.Fail();
            out->text = std::string(r.Chars(n));
            break;
        }
        case kDpSysSessionLost:
            out->reason = r.U32();
            break;
        default:
            return false;
    }
    // Bytes left over refuse the message just as missing ones do.
    return r.Ok() && r.Left() == 0;
}

const char* DpDropReasonText(uint32_t reason) {
    switch (reason) {
        case kDpDropNone:
            return "left";
        case kDpDropClosed:
            return "the connection closed";
        case kDpDropSilent:
            return "nothing heard for too long";
        case kDpDropGarbage:
            return "a frame the session does not speak";
        case kDpDropQueueFull:
            return "it does not read: more waiting for it than the session holds";
        case kDpDropJoinTimeout:
            return "no player made in time";
        case kDpDropRemoved:
            return "removed by the server";
        case kDpDropCrowded:
            return "the oldest of too many connections not joined yet";
        // The parser passes any reason number through, so unlisted ones can arrive here.
        default:
            return "unknown reason";
    }
}
