#pragma once
// Counts of every message the server receives, in total, per type byte and per sender, and
// the operator's report of them.
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

class cMessageStats {
  public:
    // type byte as received (its top bit included), length, sender.
    void Count(uint8_t typeByte, uint32_t length, uint32_t sender);
    void Report(FILE* out);

    uint64_t Messages() const;
    uint64_t Bytes() const;

  private:
    struct sTypeEntry {
        uint64_t count = 0;
        int64_t smallest = 2147483647;
        uint64_t largest = 0;
        uint64_t total = 0;
    };
    struct sSenderEntry {
        uint64_t count = 0;
        uint64_t bytes = 0;
    };
    mutable std::mutex mLock;  // counting and the report exclude each other
    uint64_t mMessages = 0;
    uint64_t mBytes = 0;
    std::map<uint8_t, sTypeEntry> mTypes;
    std::map<uint32_t, sSenderEntry> mSenders;
};
