#include "MatchServer/Core/ServerPlayer.h"

#include <algorithm>
#include <cstring>

#include "Plugins/Network/NetCommon/Packer.h"

cServerPlayer::cServerPlayer(NetServer* server, uint32_t playerId)
    : mPlayerId(playerId), mServer(server) {
    mRecord.record.playerId = playerId;
    std::strcpy(mRecord.record.name, mName);
}

bool cServerPlayer::SetFromPilotRecord(const uint8_t* bytes, size_t length) {
    if (!bytes || length < kPilotRecordBytes) return false;
    uint32_t blobLength;
    std::memcpy(&blobLength, bytes + offsetof(sPilotRecord, blobLength), sizeof blobLength);
    // The blob's first byte is the fixed part's last, so a record takes 1076 + blob - 1 bytes
    // at least; the copy is of 1076 + blob bytes where they are there.
    if (blobLength > kMaxPilotBlobBytes || length - kPilotRecordBytes + 1 < blobLength)
        return false;
    size_t copy = std::min(length, kPilotRecordBytes + size_t(blobLength));
    std::memset(&mRecord, 0, sizeof mRecord);
    std::memcpy(&mRecord, bytes, copy);
    mRecord.record.name[kPilotTextBytes - 1] = '\0';
    mRecord.record.secondText[kPilotTextBytes - 1] = '\0';
    mPlayerId = mRecord.record.playerId;
    SetName(mRecord.record.name);
    return true;
}

bool cServerPlayer::ApplyPlayerChange(const uint8_t* packed, size_t length) {
    return UnpackPlayer(packed, length, &mRecord.record, kPilotRecordBufferBytes);
}

void cServerPlayer::PingSent(uint32_t pingId, uint32_t sentAt) {
    lastPingId = pingId;
    lastPingTime = sentAt;
    mUnansweredPings.fetch_add(1);
    // Past the few kept, the oldest can no longer be answered: it stays counted.
    if (mPendingCount == kKeptPings) {
        std::move(mPendingPings.begin() + 1, mPendingPings.end(), mPendingPings.begin());
        --mPendingCount;
    }
    mPendingPings[mPendingCount++] = pingId;
}

bool cServerPlayer::PingPending(uint32_t pingId) const {
    const auto end = mPendingPings.begin() + mPendingCount;
    return std::find(mPendingPings.begin(), end, pingId) != end;
}

bool cServerPlayer::PingAnswered(uint32_t pingId) {
    const auto end = mPendingPings.begin() + mPendingCount;
    const auto found = std::find(mPendingPings.begin(), end, pingId);
    if (found == end) return false;
    std::move(found + 1, end, found);
    --mPendingCount;
    // Every kept id is counted, so the count is above zero here.
    mUnansweredPings.fetch_sub(1);
    return true;
}

bool cServerPlayer::OwnsIdBlockOf(uint32_t netId, uint32_t blockSize) const {
    auto after = std::upper_bound(idBlocks.begin(), idBlocks.end(), netId);
    return after != idBlocks.begin() && netId - *std::prev(after) < blockSize;
}

void cServerPlayer::SetName(const char* name) {
    if (!name) name = "";
    size_t n = strnlen(name, kServerPlayerNameBytes - 1);
    std::memcpy(mName, name, n);
    mName[n] = '\0';
    std::memset(mRecord.record.name, 0, kPilotTextBytes);
    std::memcpy(mRecord.record.name, mName, n);
}
