#pragma once
// What players who left had spent of their allowances, kept by the address they came from, so a
// player who leaves and joins again starts where it stopped rather than with full allowances.
// A record goes once every allowance in it has earned itself full again. The table is bounded:
// when it is full, the record kept longest is pushed out, and until what was pushed out would
// have refilled, a player from an address without a record starts with empty allowances (its
// address may be the one pushed out), never with full ones.
//
// Times are the server's milliseconds, which wrap every 49.7 days: only differences from a
// moment kept are taken, never the order of two times far apart, and Tidy (called often, at
// every heartbeat) lets go of what is over before a wrap could make it look current again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MatchServer/Core/ByteCredit.h"

// One player's allowances, and the rates they are kept to.
struct sAllowances {
    cByteCredit relay;
    cByteCredit dump;
    cByteCredit rawData;
    cByteCredit log;
    cByteCredit stateNotices;
};
struct sAllowanceRates {
    sByteRate relay;
    sByteRate dump;
    sByteRate rawData;
    sByteRate log;
    sByteRate stateNotices;
};

// Records kept at most, of all addresses together: far more than the players of a game, so an
// address is pushed out only by a crowd of addresses coming and going.
inline constexpr size_t kMaxKeptAllowances = 4096;

class cKeptAllowances {
  public:
    explicit cKeptAllowances(size_t most = kMaxKeptAllowances) : mMost(most) {}

    // A player from address left with these allowances. Nothing is kept when they are all full
    // or the address is unknown (""): such a player had no link left to send anything on.
    void Keep(const std::string& address, sAllowances spent, uint32_t nowMs,
              const sAllowanceRates& rates) {
        if (address.empty() || RefillMs(spent, nowMs, rates) == 0) return;
        EndPushedOutWhenOver(nowMs);
        if (mCount >= mMost) Purge(nowMs, rates);
        if (mCount >= mMost) PushOutOldest(nowMs, rates);
        mKept[address].push_back({spent, nowMs});
        ++mCount;
    }

    // What a player joining from address starts with: the allowances the last player to leave
    // from there kept, or full ones, or empty ones while records pushed out may be refilling.
    sAllowances Take(const std::string& address, uint32_t nowMs, const sAllowanceRates& rates) {
        auto it = address.empty() ? mKept.end() : mKept.find(address);
        if (it != mKept.end()) {
            sAllowances taken = it->second.back().allowances;
            it->second.pop_back();
            --mCount;
            if (it->second.empty()) mKept.erase(it);
            return taken;
        }
        sAllowances fresh;
        EndPushedOutWhenOver(nowMs);
        if (mPushedOut) {
            fresh.relay.Drain(nowMs, rates.relay);
            fresh.dump.Drain(nowMs, rates.dump);
            fresh.rawData.Drain(nowMs, rates.rawData);
            fresh.log.Drain(nowMs, rates.log);
            fresh.stateNotices.Drain(nowMs, rates.stateNotices);
        }
        return fresh;
    }

    // Drops the records that have refilled and ends the time of empty starts once it is over.
    void Tidy(uint32_t nowMs, const sAllowanceRates& rates) {
        EndPushedOutWhenOver(nowMs);
        Purge(nowMs, rates);
    }

    size_t Count() const { return mCount; }

  private:
    struct sRecord {
        sAllowances allowances;
        uint32_t keptMs;
    };

    // Milliseconds until every allowance is full again (0: all are).
    static uint32_t RefillMs(sAllowances& a, uint32_t nowMs, const sAllowanceRates& r) {
        return std::max({a.relay.RefillMs(nowMs, r.relay), a.dump.RefillMs(nowMs, r.dump),
                         a.rawData.RefillMs(nowMs, r.rawData), a.log.RefillMs(nowMs, r.log),
                         a.stateNotices.RefillMs(nowMs, r.stateNotices)});
    }
    void Purge(uint32_t nowMs, const sAllowanceRates& rates) {
        for (auto it = mKept.begin(); it != mKept.end();) {
            std::erase_if(it->second,
                          [&](sRecord& r) { return RefillMs(r.allowances, nowMs, rates) == 0; });
            it = it->second.empty() ? mKept.erase(it) : std::next(it);
        }
        mCount = 0;
        for (const auto& [address, records] : mKept) mCount += records.size();
    }
    void PushOutOldest(uint32_t nowMs, const sAllowanceRates& rates) {
        auto oldest = mKept.end();
        size_t at = 0;
        for (auto it = mKept.begin(); it != mKept.end(); ++it)
            for (size_t i = 0; i < it->second.size(); ++i)
                if (oldest == mKept.end() || uint32_t(nowMs - it->second[i].keptMs) >
                                                 uint32_t(nowMs - oldest->second[at].keptMs)) {
                    oldest = it;
                    at = i;
                }
        if (oldest == mKept.end()) return;
        const uint32_t refill = RefillMs(oldest->second[at].allowances, nowMs, rates);
        EndPushedOutWhenOver(nowMs);
        // From now on, as long as the longer of what is left of the last one and this one.
        const uint32_t left = mPushedOut ? mPushedOutForMs - (nowMs - mPushedOutAtMs) : 0;
        mPushedOutAtMs = nowMs;
        mPushedOutForMs = std::max(left, refill);
        mPushedOut = true;
        oldest->second.erase(oldest->second.begin() + std::ptrdiff_t(at));
        if (oldest->second.empty()) mKept.erase(oldest);
        --mCount;
    }

    // Whether the time of empty starts that began at mPushedOutAtMs is over; then it ends.
    void EndPushedOutWhenOver(uint32_t nowMs) {
        if (mPushedOut && uint32_t(nowMs - mPushedOutAtMs) >= mPushedOutForMs) mPushedOut = false;
    }

    size_t mMost;
    std::map<std::string, std::vector<sRecord>> mKept;
    size_t mCount = 0;
    bool mPushedOut = false;
    uint32_t mPushedOutAtMs = 0;
    uint32_t mPushedOutForMs = 0;
};
