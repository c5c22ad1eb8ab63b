#pragma once
// A server with a recording transport: every SendToPlayer lands in a list the test reads.
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "MatchServer/Core/NetServer.h"

struct sSentMessage {
    uint32_t to;
    std::vector<uint8_t> bytes;
    uint8_t Type() const { return bytes.size() > 1 ? bytes[1] & kNetMessageTypeMask : 0; }
    bool FromServer() const { return bytes.size() > 1 && (bytes[1] & kServerTypeBit); }
};

class cFakeServer : public NetServer {
  public:
    explicit cFakeServer(std::vector<const char*> args = {"MatchServer"})
        : NetServer(int(args.size()), args.data()),
          mBuffer(10240),
          mOutFile(tmpfile()),
          mErrFile(tmpfile()) {
        SetStreams(mOutFile, mErrFile);
        SetConsoleInput(-1);
    }
    ~cFakeServer() override {
        Shutdown();
        std::fclose(mOutFile);
        std::fclose(mErrFile);
    }

    bool SendToPlayer(uint32_t playerId, const uint8_t* message, uint32_t length) override {
        std::lock_guard<std::mutex> hold(mSentLock);
        mSentBytes += length;
        if (!mUnrecorded.count(playerId))
            mSent.push_back({playerId, std::vector<uint8_t>(message, message + length)});
        if (auto it = mUnread.find(playerId); it != mUnread.end()) {
            it->second += length;
            mMostUnread[playerId] = std::max(mMostUnread[playerId], it->second);
        }
        return mFailSends.count(playerId) == 0;
    }
    size_t QueuedBytes(uint32_t playerId) override {
        std::lock_guard<std::mutex> hold(mSentLock);
        auto it = mUnread.find(playerId);
        return it == mUnread.end() ? 0 : it->second;
    }
    bool TellPlayer(uint32_t playerId, const std::string& text) override {
        std::lock_guard<std::mutex> hold(mSentLock);
        mTold.push_back({playerId, text});
        return true;
    }
    void HoldReading(uint32_t playerId, bool hold) override {
        std::lock_guard<std::mutex> guard(mSentLock);
        if (hold)
            mReadingHeld.insert(playerId);
        else
            mReadingHeld.erase(playerId);
    }
    std::string PlayerAddress(uint32_t playerId) override {
        std::lock_guard<std::mutex> hold(mSentLock);
        auto it = mAddresses.find(playerId);
        return it == mAddresses.end() ? "" : it->second;
    }
    std::unique_ptr<cServerPlayer> CreatePlayerRecord(uint32_t playerId,
                                                      const char* name) override {
        auto player = std::make_unique<cServerPlayer>(this, playerId);
        player->SetName(name);
        return player;
    }

    // ---- driving ----
    // A non-scoring name of its own by default: one name is one player in a game.
    bool Join(uint32_t id, const char* name = nullptr) {
        const std::string own = "dogtag pilot " + std::to_string(id);
        return JoinPlayer(mBuffer, id, name ? name : own.c_str());
    }
    bool Receive(uint32_t sender, const std::vector<uint8_t>& bytes) {
        if (bytes.size() > mBuffer.ReceivedCapacity()) mBuffer.Received(uint32_t(bytes.size()));
        uint8_t* at = mBuffer.Received(uint32_t(bytes.size()));
        if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), at);
        const bool handled = ReceiveFromPlayer(mBuffer, uint32_t(bytes.size()), sender);
        // As the transport does once the messages that came are handled.
        ContinueDumps(mBuffer);
        ServeHeldRelays();
        return handled;
    }
    template <class M>
    bool Send(uint32_t sender, const M& message) {
        return Receive(sender, BuildNetMessage(message));
    }
    // Joined, gone, and ready for both kinds of data.
    void JoinActive(uint32_t id) {
        Join(id);
        Send(id, sMsgReqGo{});
        Send(id, sMsgPlayerReadyPlayers{0xFF});
        Send(id, sMsgPlayerReadyObjects{0xFF});
    }
    // Asks for an id block for the player; its first id, 0 when none came.
    uint32_t IdBlock(uint32_t id) {
        ClearSent();
        Send(id, sMsgReqNetIDBlock{});
        for (const auto& s : SentTo(id)) {
            sMsgNetIDBlock block;
            if (ParseNetMessage(s.bytes, &block)) return block.firstId;
        }
        return 0;
    }
    // Creates an object with that id and custom data for the player: what Receive answered.
    bool Create(uint32_t sender, uint32_t netId, size_t customBytes = 0) {
        std::vector<uint8_t> custom(customBytes, 0x5A);
        sMsgObjectCreate create;
        create.header.netId = netId;
        create.header.ownerId = sender;
        create.customData = custom;
        return Send(sender, create);
    }
    void Beat() { HeartbeatBeat(mBuffer); }
    void Leave(uint32_t id) { DestroyPlayer(mBuffer, id); }

    // ---- looking ----
    std::vector<sSentMessage> Sent() {
        std::lock_guard<std::mutex> hold(mSentLock);
        return mSent;
    }
    std::vector<sSentMessage> SentTo(uint32_t id) {
        std::vector<sSentMessage> out;
        for (const auto& s : Sent())
            if (s.to == id) out.push_back(s);
        return out;
    }
    std::vector<uint8_t> TypesTo(uint32_t id) {
        std::vector<uint8_t> out;
        for (const auto& s : SentTo(id)) out.push_back(s.Type());
        return out;
    }
    void ClearSent() {
        std::lock_guard<std::mutex> hold(mSentLock);
        mSent.clear();
    }
    // The lines the player was told outside the game's messages.
    std::vector<std::string> ToldTo(uint32_t id) {
        std::lock_guard<std::mutex> hold(mSentLock);
        std::vector<std::string> out;
        for (const auto& [to, text] : mTold)
            if (to == id) out.push_back(text);
        return out;
    }
    bool ReadingHeld(uint32_t id) {
        std::lock_guard<std::mutex> hold(mSentLock);
        return mReadingHeld.count(id) != 0;
    }
    void FailSendsTo(uint32_t id) { mFailSends.insert(id); }
    // The address a player joining with this id comes from (none by default).
    void SetAddress(uint32_t id, const std::string& address) {
        std::lock_guard<std::mutex> hold(mSentLock);
        mAddresses[id] = address;
    }
    // What is sent to the player is counted but not kept (a crowd drawing worlds).
    void Unrecorded(uint32_t id) {
        std::lock_guard<std::mutex> hold(mSentLock);
        mUnrecorded.insert(id);
    }
    // The bytes sent to all players so far, kept or not.
    size_t SentBytes() {
        std::lock_guard<std::mutex> hold(mSentLock);
        return mSentBytes;
    }
    // What is sent to the player waits for it until CatchUp, as it would for a slow reader.
    void SlowReader(uint32_t id) {
        std::lock_guard<std::mutex> hold(mSentLock);
        mUnread[id] = 0;
    }
    void CatchUp(uint32_t id) {
        std::lock_guard<std::mutex> hold(mSentLock);
        mUnread[id] = 0;
    }
    // The most that ever waited for a slow reader.
    size_t MostUnread(uint32_t id) {
        std::lock_guard<std::mutex> hold(mSentLock);
        return mMostUnread[id];
    }

    bool HasPlayer(uint32_t id) {
        cGuardHold hold(mPlayerMap.Guard());
        return mPlayerMap.Table().count(id) != 0;
    }
    cServerPlayer* Player(uint32_t id) {
        cGuardHold hold(mPlayerMap.Guard());
        auto it = mPlayerMap.Table().find(id);
        return it == mPlayerMap.Table().end() ? nullptr : it->second.get();
    }
    // Owner of an object, 0 when the server does not know it.
    uint32_t OwnerOf(uint32_t netId) {
        cGuardHold hold(mObjectMap.Guard());
        auto it = mObjectMap.Table().find(netId);
        return it == mObjectMap.Table().end() ? 0 : it->second->object->Header().ownerId;
    }
    size_t ObjectCount() {
        cGuardHold hold(mObjectMap.Guard());
        return mObjectMap.Table().size();
    }
    // {capacity, used}, or {0, 0} without a stack copy.
    std::pair<size_t, uint32_t> StackOf(uint32_t netId) {
        cGuardHold hold(mObjectMap.Guard());
        auto it = mObjectMap.Table().find(netId);
        if (it == mObjectMap.Table().end() || !it->second->hasStack) return {0, 0};
        return {it->second->stack.size(), it->second->stackUsed};
    }
    std::string MapName() {
        std::lock_guard<std::mutex> hold(mSetupLock);
        return mMapName;
    }
    std::string Out() { return ReadAll(mOutFile); }
    std::string Err() { return ReadAll(mErrFile); }

    cMessageBuffer mBuffer;

  private:
    static std::string ReadAll(FILE* file) {
        std::fflush(file);
        long end = std::ftell(file);
        std::string text(size_t(end > 0 ? end : 0), '\0');
        std::rewind(file);
        size_t got = std::fread(text.data(), 1, text.size(), file);
        text.resize(got);
        std::fseek(file, 0, SEEK_END);
        return text;
    }

    FILE* mOutFile;
    FILE* mErrFile;
    std::mutex mSentLock;
    std::vector<sSentMessage> mSent;
    std::vector<std::pair<uint32_t, std::string>> mTold;
    std::set<uint32_t> mReadingHeld;
    std::set<uint32_t> mFailSends;
    std::set<uint32_t> mUnrecorded;
    std::map<uint32_t, std::string> mAddresses;
    size_t mSentBytes = 0;
    std::map<uint32_t, size_t> mUnread;
    std::map<uint32_t, size_t> mMostUnread;
};
