#include "Include/sByteReader.h"
#include "Platform/DirectPlay.h"

namespace {
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

std::vector<uint8_t> DpBuildSystemMessage(const sDpSystemMessage& m) {
    std::vector<uint8_t> out;
    PutU32(out, m.type);
    switch (m.type) {
        case kDpSysCreatePlayer: {
            PutU32(out, m.playerId);
            out.insert(out.end(), m.data, m.data + kDpPlayerDataBytes);
            size_t n = std::min<size_t>(m.text.size(), kDpMaxPlayerNameChars);
            out.push_back(uint8_t(n));
            out.insert(out.end(), m.text.begin(), m.text.begin() + std::ptrdiff_t(n));
            break;
        }
        case kDpSysDestroyPlayer:
            PutU32(out, m.playerId);
            break;
        case kDpSysChat: {
            PutU32(out, m.playerId);
            PutU32(out, m.toId);
            size_t n = std::min<size_t>(m.text.size(), kDpMaxChatChars);
            out.push_back(uint8_t(n));
            out.push_back(uint8_t(n >> 8));
            out.insert(out.end(), m.text.begin(), m.text.begin() + std::ptrdiff_t(n));
            break;
        }
        default:
            break;
    }
    return out;
}

bool DpParseSystemMessage(std::span<const uint8_t> bytes, sDpSystemMessage* out) {
    sByteReader r(bytes);
    *out = sDpSystemMessage{};
    out->type = r.U32();
    switch (out->type) {
        case kDpSysCreatePlayer: {
            out->playerId = r.U32();
            r.Copy(out->data, kDpPlayerDataBytes);
            uint8_t n = r.U8();
            if (n > kDpMaxPlayerNameChars) r.Fail();
            out->text = std::string(r.Chars(n));
            break;
        }
        case kDpSysDestroyPlayer:
            out->playerId = r.U32();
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
            break;
        default:
            return false;
    }
    return r.Ok() && r.Left() == 0;
}
