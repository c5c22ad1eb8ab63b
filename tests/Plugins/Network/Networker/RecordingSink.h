/*
 * Turns the events a networker reports into lines of text, so a test can check what arrived and in
 * which order by comparing strings. The event handlers format their arguments through Add, which
 * appends to the public list of calls; byte payloads go through Hex first. A line is the handler's
 * name without "On", then its values separated by blanks. Tests compare these lines literally, so
 * changing a format string here changes what they must expect. The four counter accessors leave no
 * line.
 */
#pragma once
// A sink that writes every call as one line of text, so tests compare what the host heard.
#include <cstdio>
#include <string>
#include <vector>

#include "Include/cINetEventSink.h"
#include "Include/sPilotRecord.h"
#include "Include/sScoreDelta.h"
#include "Plugins/Network/NetCommon/NetObject.h"

class cRecordingSink : public cINetEventSink {
  public:
    std::vector<std::string> calls;
    // Gives an empty string when nothing was recorded, because back() on an empty vector is
    // undefined.
    std::string Last() const { return calls.empty() ? "" : calls.back(); }

    void OnObjectUpdate(uint32_t time, cNetObject* o) override {
        // A null object is written as id 0, so it reads the same as an object whose netId is 0.
        Add("ObjectUpdate %u %u", time, o ? o->Header().netId : 0);
    }
    void OnObjectRemoved(uint32_t id) override { Add("ObjectRemoved %u", id); }
    void OnCollision(int32_t i, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t n,
                     const uint8_t* bytes, int32_t v) override {
        // The value v is printed before the bytes although it comes after them in the parameters.
        // The string from Hex lives until the whole statement ends, so its c_str() stays valid
        // while Add copies it.
        Add("Collision %d %u %u %u %u %u %d %s", i, a, b, c, d, n, v, Hex(bytes, n).c_str());
    }
    void OnCollisionNotice(int32_t i, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t n,
                           const uint8_t* bytes, int32_t v) override {
        Add("CollisionNotice %d %u %u %u %u %u %d %s", i, a, b, c, d, n, v, Hex(bytes, n).c_str());
    }
    void OnRawData(uint32_t from, uint32_t length, const uint8_t* data) override {
        Add("RawData %u %s", from, Hex(data, length).c_str());
    }
    void OnAssignScore(uint32_t from, uint32_t to, uint32_t count, const sScoreDelta* d) override {
        // Every entry brings its own leading blank, so a count of 0 leaves no trailing space. One
        // delta with table 0, index 2 and increment 10 gives " 0/2/10".
        std::string list;
        for (uint32_t i = 0; i < count; ++i)
            list += " " + std::to_string(d[i].table) + "/" + std::to_string(d[i].index) + "/" +
                    std::to_string(d[i].increment);
        Add("AssignScore %u %u %u%s", from, to, count, list.c_str());
    }
    void OnNominateHost(uint32_t oldHost, uint32_t newHost) override {
        Add("NominateHost %u %u", oldHost, newHost);
    }
    void OnTransferOwnership(uint32_t from, uint32_t to, uint32_t n, const uint32_t* ids,
                             uint32_t k, const uint32_t* keep) override {
        // The bar is written even when a list is empty, so the two lists stay apart: ids {5} with
        // nothing kept ends in " 5 |".
        std::string s;
        for (uint32_t i = 0; i < n; ++i) s += " " + std::to_string(ids[i]);
        s += " |";
        for (uint32_t i = 0; i < k; ++i) s += " " + std::to_string(keep[i]);
        Add("TransferOwnership %u %u%s", from, to, s.c_str());
    }
    void OnObjectStack(uint32_t id, uint32_t length, const uint8_t* image) override {
        Add("ObjectStack %u %s", id, Hex(image, length).c_str());
    }
    void OnLeaveGame() override { Add("LeaveGame"); }
    void OnDie(int32_t kind, int32_t reason) override { Add("Die %d %d", kind, reason); }
    void OnPlayerJoined(const sPilotRecord* r) override {
        Add("PlayerJoined %u %s", r->playerId, r->name);
    }
    void OnPlayerChanged(uint32_t id, const uint8_t* packed, uint32_t length) override {
        Add("PlayerChanged %u %s", id, Hex(packed, length).c_str());
    }
    void OnMapName(const char* name, int32_t value) override { Add("MapName %s %d", name, value); }
    void OnPlayerLeft(uint32_t id, bool hostLeft) override {
        Add("PlayerLeft %u %d", id, hostLeft ? 1 : 0);
    }
    // The counters are not simulated: reads give 0 and writes are dropped.
    int32_t GetUpdatesReceived() override { return 0; }
    void SetUpdatesReceived(int32_t) override {}
    int32_t GetCollisionsReceived() override { return 0; }
    void SetCollisionsReceived(int32_t) override {}
    void OnWantNewOccupant(uint32_t id, const char* a, const char* b) override {
        // Null names are replaced by a visible word, since passing null to %s is undefined.
        Add("WantNewOccupant %u %s %s", id, a ? a : "(null)", b ? b : "(null)");
    }
    void OnRemoveOccupantFromPool(const char* a, const char* b) override {
        Add("RemoveOccupantFromPool %s %s", a ? a : "(null)", b ? b : "(null)");
    }
    void OnNewOccupantAck(uint32_t id, int32_t value) override {
        Add("NewOccupantAck %u %d", id, value);
    }
    void OnNetworkError(int32_t title, int32_t body) override {
        Add("NetworkError %d %d", title, body);
    }
    void OnLogText(const char* text) override { Add("LogText %s", text); }

  private:
    // Two lower-case digits per byte, so {1, 2} becomes "0102". A null pointer or zero length
    // gives "-", which keeps the field visible in the line.
    static std::string Hex(const uint8_t* p, uint32_t n) {
        std::string s;
        char b[4];
        for (uint32_t i = 0; i < n && p; ++i) {
            std::snprintf(b, sizeof b, "%02x", p[i]);
            s += b;
        }
        return s.empty() ? "-" : s;
    }
    // The arguments go on to snprintf as they are, so strings must be passed as char pointers and
    // not as std::string.
    template <class... A>
    void Add(const char* format, A... args) {
        if constexpr (sizeof...(A) == 0) {
            calls.emplace_back(format);
        } else {
            // Text beyond 1023 characters is cut, which matters when comparing long payloads: hex
            // takes two characters a byte.
            char line[1024];
            std::snprintf(line, sizeof line, format, args...);
            calls.emplace_back(line);
        }
    }
};
