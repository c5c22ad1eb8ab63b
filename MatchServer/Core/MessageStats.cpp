/*
 * Keeps running totals under one mutex and prints them with percentages. A single locked step adds
 * each message to the overall sums, to the entry of its type byte and to that of its sender, so a
 * report sees figures that agree with one another.
 */
#include "MatchServer/Core/MessageStats.h"

#include <cinttypes>
#include <string>

#include "Plugins/Network/NetCommon/NetMessageTypes.h"

namespace {

// The report names the types of these ranges; every other byte prints as unknown.
bool IsReportedType(uint8_t type) {
    return (type >= 1 && type <= 25) || (type >= 32 && type <= 41) || (type >= 48 && type <= 56) ||
           (type >= 64 && type <= 68);
}

std::string TypeName(uint8_t typeByte) {
    // The name ignores the top bit while the entries are keyed by the whole byte, so 0x05 and 0x85
    // get separate rows with the same name.
    const uint8_t type = typeByte & 0x7F;
    const char* name = IsReportedType(type) ? NetMessageTypeName(type) : nullptr;
    char text[48];
    if (name)
        snprintf(text, sizeof text, "[%s]", name);
    else
        snprintf(text, sizeof text, "[Unknown (%d)]", int(type));
    return text;
}

}  // namespace

void cMessageStats::Count(uint8_t typeByte, uint32_t length, uint32_t sender) {
    std::lock_guard<std::mutex> hold(mLock);
    ++mMessages;
    mBytes += length;
    sTypeEntry& type = mTypes[typeByte];
    ++type.count;
    if (int64_t(length) < type.smallest) type.smallest = length;
    if (length > type.largest) type.largest = length;
    type.total += length;
    sSenderEntry& from = mSenders[sender];
    ++from.count;
    from.bytes += length;
}

uint64_t cMessageStats::Messages() const {
    std::lock_guard<std::mutex> hold(mLock);
    return mMessages;
}

uint64_t cMessageStats::Bytes() const {
    std::lock_guard<std::mutex> hold(mLock);
    return mBytes;
}

// The lock is held until the last row is printed, so a thread that calls Count meanwhile waits for
// the output.
void cMessageStats::Report(FILE* out) {
    std::lock_guard<std::mutex> hold(mLock);
    fputs("Statistics Report:\n", out);
    fflush(out);
    fprintf(out, "Total messages received by server: %" PRIu64 "\n", mMessages);
    fprintf(out, "Total bytes received by server: %" PRIu64 "\n", mBytes);
    fflush(out);
    fputs("Per-message type:\n", out);
    fflush(out);
    for (const auto& [typeByte, t] : mTypes) {
        fprintf(out,
                "%s\t(%02x) - Count=%" PRIu64 " Total=%" PRIu64 " Largest=%" PRIu64
                " Smallest=%" PRId64 "\n",
                TypeName(typeByte).c_str(), unsigned(typeByte), t.count, t.total, t.largest,
                t.smallest);
        // Every type entry has a message, so neither total is 0 here.
        uint64_t countShare = t.count * 100 / mMessages;
        // Integer division drops the fraction: 1 byte of 3 prints as 33%. The test on mBytes
        // covers the case where every message so far had length 0.
        uint64_t dataShare = mBytes ? t.total * 100 / mBytes : 0;
        fprintf(out,
                "\t %% of total - count=%2" PRIu64 "%% data=%2" PRIu64
                "%%   Average size per message= %" PRIu64 "\n",
                countShare, dataShare, t.total / t.count);
    }
    fflush(out);
}
