#pragma once
// The parts every stand-in module shares: the event log, the settings file and a reference-
// counted base over the defaults of the test fakes. Each module has its own copy of these.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Include/PluginEntry.h"
#include "tests/integration/StandIns/StandInsApi.h"
#include "tests/support/FakeServices.h"

// One line appended to the log in the working folder. The file is opened and closed per line:
// the line is on disk at once, even when the program is killed, and the one write per line
// keeps lines from two threads or modules whole.
inline void standin_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void standin_log(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (FILE* file = std::fopen(kStandInLogFile, "a")) {
        std::fprintf(file, "%s\n", line);
        std::fclose(file);
    }
}

// The number set for key in the settings file, or fallback.
inline int32_t standin_setting(const char* key, int32_t fallback) {
    FILE* file = std::fopen(kStandInConfigFile, "r");
    if (!file) return fallback;
    int32_t value = fallback;
    const size_t keyLength = std::strlen(key);
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == '=') {
            value = int32_t(std::strtol(line + keyLength + 1, nullptr, 10));
        }
    }
    std::fclose(file);
    return value;
}

// A stand-in object: the fake's defaults for every operation, answers for the ids given, a
// real reference count (the object deletes itself at 0), and its life in the log.
template <class tFake>
class cStandIn : public tFake {
  public:
    cStandIn(const char* who, std::initializer_list<GUID> ids) : mWho(who) {
        for (const GUID& id : ids) this->AnswerAs(id, static_cast<cIPlugin*>(this));
        this->AnswerAs(IID_Plugin, static_cast<cIPlugin*>(this));
        standin_log("%s created", mWho);
    }
    ~cStandIn() override { standin_log("%s destroyed", mWho); }
    cStandIn(const cStandIn&) = delete;
    cStandIn& operator=(const cStandIn&) = delete;

    uint32_t AddRef() override { return cIPlugin::AddRef(); }
    uint32_t Release() override {
        standin_log("%s Release", mWho);
        return cIPlugin::Release();
    }

  protected:
    const char* const mWho;
};

// The module's plug-in object when it is a factory: made by GetPlugin with the host, which it
// keeps for the objects it makes.
template <class tFake>
class cStandInFactory : public cStandIn<tFake> {
  public:
    cStandInFactory(cISimHost* host, const char* who, std::initializer_list<GUID> ids)
        : cStandIn<tFake>(who, ids), mHost(host) {}

  protected:
    cISimHost* const mHost;
};

// A front end module's plug-in object: the factory that makes a tFrontEnd with the host.
template <class tFrontEnd>
class cStandInFrontEndFactory : public cStandInFactory<cFake<cIFrontEndFactory>> {
  public:
    explicit cStandInFrontEndFactory(cISimHost* host)
        : cStandInFactory(host, "FrontEndFactory", {IID_FrontEndFactory}) {}
    bool CreateInstance(cIFrontEnd** out) override {
        if (!out) return false;
        *out = new tFrontEnd(mHost);
        return true;
    }
};

// The body of a stand-in module's GetPlugin.
template <class tPlugin>
cIPlugin* standin_get_plugin(const char* who, cISimHost* host, const char* folder,
                             const GUID& hostId = IID_SimHost,
                             ePluginFolderCopy copy = ePluginFolderCopy::kBeforeCreate) {
    standin_log("%sFactory GetPlugin %s", who, folder ? folder : "(null)");
    return PluginEntry<tPlugin>(host, folder, hostId, copy);
}
