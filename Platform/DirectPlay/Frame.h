#pragma once
// The layer's frames on the stream: a u32 length (of what follows), a u8 kind and the kind's
// body, little-endian. The length is capped, so a hostile peer cannot make us allocate more
// than one largest message; a frame of an unknown kind or a body that does not parse closes
// the link that sent it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/DirectPlay.h"
#include "Platform/DirectPlay/Sha256.h"

enum eDpFrameKind : uint8_t {
    kDpFrameEnumRequest = 1,    // GUID application
    kDpFrameEnumReply = 2,      // u8 count, per session: GUID instance, GUID application,
                                // u32 flags, u32 max, u32 current, u8 name length, name
    kDpFrameJoinRequest = 3,    // GUID instance
    kDpFrameChallenge = 4,      // 32 random bytes
    kDpFrameJoinProof = 5,      // 32 bytes: the keyed hash of challenge and instance
    kDpFrameJoinReply = 6,      // i32 result (kDpPending: the proof waits; the answer follows)
    kDpFrameCreatePlayer = 7,   // 8 bytes of data, u8 name length, name
    kDpFramePlayerCreated = 8,  // i32 result (kDpPending: it waits; the answer follows), u32 id
    kDpFrameDestroyPlayer = 9,  // u32 id
    kDpFrameData = 10,          // u32 from, u32 to, the message
    kDpFrameChat = 11,          // u32 from, u32 to, u16 text length, text
    kDpFrameKeepAlive = 12,     // nothing
    kDpFrameBye = 13,           // nothing
};
inline constexpr uint32_t kDpFrameHeaderBytes = 5;
// The longest frame body: a data frame with the largest message.
inline constexpr uint32_t kDpMaxFrameBodyBytes = kDpMaxMessageBytes + 8;
inline constexpr uint32_t kDpChallengeBytes = 32;
// The longest body of a frame a connection may send before it has its player: the join's own
// frames, the largest of them a player creation with the longest name.
inline constexpr uint32_t kDpMaxJoinFrameBodyBytes = kDpPlayerDataBytes + 1 + kDpMaxPlayerNameChars;

// One frame read from the stream (its body parsed by the functions below).
struct sDpFrame {
    uint8_t kind = 0;
    std::vector<uint8_t> body;
};

// Collects a stream's bytes into frames. After a bad frame (length 0 or over the cap, or an
// unknown kind) it stays bad and gives nothing more.
class cDpFrameReader {
  public:
    // The longest body taken from now on (kDpMaxFrameBodyBytes at first): a longer frame is
    // bad as soon as its length is read, before any of its body is kept.
    void SetMaxBody(uint32_t bytes) { mMaxBody = bytes; }
    void Feed(std::span<const uint8_t> bytes);
    // True with the next whole frame; false when more bytes are needed or the stream is bad.
    bool Next(sDpFrame* frame);
    bool Bad() const { return mBad; }
    size_t Buffered() const { return mBuffer.size() - mStart; }
    // What the next frame takes in all, length word included, once its length is in; only the
    // length word for a length that makes the stream bad (nothing more is worth reading);
    // 0 before the length word is whole.
    size_t NextFrameBytes() const;

  private:
    std::vector<uint8_t> mBuffer;
    size_t mStart = 0;
    uint32_t mMaxBody = kDpMaxFrameBodyBytes;
    bool mBad = false;
};

// ---- builders: the whole frame, length word included ----
std::vector<uint8_t> DpFrame(uint8_t kind, std::span<const uint8_t> body = {});
std::vector<uint8_t> DpFrameGuid(uint8_t kind, const GUID& id);
std::vector<uint8_t> DpFrameEnumReply(const std::vector<sDpSessionDesc>& sessions);
std::vector<uint8_t> DpFrameU32(uint8_t kind, uint32_t value);
std::vector<uint8_t> DpFramePlayerCreated(int32_t result, uint32_t id);
std::vector<uint8_t> DpFrameCreatePlayer(const uint8_t data[kDpPlayerDataBytes],
                                         const std::string& name);
std::vector<uint8_t> DpFrameData(uint32_t from, uint32_t to, std::span<const uint8_t> message);
// The same frame put down at the end of out, so many frames for one peer make one block.
void DpAppendFrameData(std::vector<uint8_t>* out, uint32_t from, uint32_t to,
                       std::span<const uint8_t> message);
// Readdresses a data frame built by DpFrameData, so one frame serves many receivers.
void DpSetDataFrameTo(std::span<uint8_t> frame, uint32_t to);
std::vector<uint8_t> DpFrameChat(uint32_t from, uint32_t to, const std::string& text);

// ---- parsers: false when the body is not of its kind's form ----
bool DpParseGuid(std::span<const uint8_t> body, GUID* id);
bool DpParseEnumReply(std::span<const uint8_t> body, std::vector<sDpSessionDesc>* sessions);
bool DpParseU32(std::span<const uint8_t> body, uint32_t* value);
bool DpParseDigest(std::span<const uint8_t> body, tDpDigest* digest);
bool DpParsePlayerCreated(std::span<const uint8_t> body, int32_t* result, uint32_t* id);
bool DpParseCreatePlayer(std::span<const uint8_t> body, uint8_t data[kDpPlayerDataBytes],
                         std::string* name);
bool DpParseData(std::span<const uint8_t> body, uint32_t* from, uint32_t* to,
                 std::span<const uint8_t>* message);
bool DpParseChat(std::span<const uint8_t> body, uint32_t* from, uint32_t* to, std::string* text);
// The parser of the frame's kind; false for a kind we do not know.
bool DpFrameWellFormed(const sDpFrame& frame);

// The join proof: the keyed hash of challenge and instance under the password.
tDpDigest DpJoinProof(const std::string& password, std::span<const uint8_t> challenge,
                      const GUID& instance);
// Random bytes from the system; false when it has none to give.
bool DpRandomBytes(uint8_t* out, size_t n);
