// The networker stand-in, registered as "NETWORKSOLO": Init and AddPlayer succeed unless the
// settings file makes one of them fail with an error text id. The player it registers gets
// id 1, which is also the host player's.
#include "Include/sPilotRecord.h"
#include "tests/integration/StandIns/StandIn.h"

namespace {

constexpr uint32_t kPlayerId = 1;

class cStandInNetworker : public cStandIn<cFakeNetworker> {
  public:
    cStandInNetworker() : cStandIn("Networker", {IID_Networker}) {}

    int32_t Init(cINetEventSink* sink, int32_t wordCount, const char* const*) override {
        standin_log("Networker Init sink=%d words=%d", sink ? 1 : 0, int(wordCount));
        return Fails(kStandInInitFailText);
    }
    int32_t AddPlayer(const sPilotRecord* record, uint32_t* playerId) override {
        standin_log("Networker AddPlayer %.63s", record ? record->name : "(null)");
        if (const int32_t failed = Fails(kStandInAddPlayerFailText)) return failed;
        if (playerId) *playerId = kPlayerId;
        return 0;
    }
    uint32_t GetHostPlayerID() override { return kPlayerId; }
    int32_t Shutdown() override {
        standin_log("Networker Shutdown");
        return 0;
    }
    int32_t SendReadyForPlayerData(bool ready) override {
        standin_log("Networker SendReadyForPlayerData %d", int(ready));
        return 0;
    }
    int32_t GetLastErrorTextId() override { return mErrorText; }

  private:
    // -1 with the configured text id when the setting is there, else 0.
    int32_t Fails(const char* key) {
        const int32_t text = standin_setting(key, -1);
        if (text < 0) return 0;
        mErrorText = text;
        return -1;
    }
    int32_t mErrorText = 0;
};

class cStandInNetworkerFactory : public cStandInFactory<cFakeNetworkerFactory> {
  public:
    explicit cStandInNetworkerFactory(cISimHost* host)
        : cStandInFactory(host, "NetworkerFactory", {IID_NetworkerFactory}) {}
    bool CreateNetworker(cINetworker** out) override {
        if (!out) return false;
        *out = new cStandInNetworker;
        return true;
    }
    const char* GetName() override { return "NETWORKSOLO"; }
};

}  // namespace

// Networkers are made with the host's IID_Plugin answer and keep no folder.
VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInNetworkerFactory>("Networker", host, folder, IID_Plugin,
                                                        ePluginFolderCopy::kNone);
}
