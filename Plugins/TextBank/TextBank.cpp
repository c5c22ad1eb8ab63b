/*
 * Hands the host a factory through the module's entry point; the factory passes its own host on to
 * the text objects it makes. Both classes answer for their own interface and for the plain plug-in
 * one.
 */
#include "Plugins/TextBank/TextBank.h"

#include <new>

#include "Include/PluginEntry.h"

namespace {
constexpr float kTextBankVersion = 1.0f;
}

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cTextBankFactory>(host, pluginFolder);
}

// The factory holds its host without a reference: the host outlives every plug-in object.
cTextBankFactory::cTextBankFactory(cISimHost* host) {
    mOwner = host;
    mVersion = kTextBankVersion;
}

cTextBankFactory::~cTextBankFactory() {
    PluginEntryForget(this);
}

int32_t cTextBankFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_TextBankFactory, IID_Plugin});
}

bool cTextBankFactory::Create(cITextBank** out) {
    if (!out) return false;
    *out = nullptr;
    *out = new (std::nothrow) cTextBank(mOwner);
    return *out != nullptr;
}

cTextBank::cTextBank(cISimHost* host) {
    mOwner = host;
    mVersion = kTextBankVersion;
    // Paired with the Release in the destructor.
    if (mOwner) mOwner->AddRef();
}

cTextBank::~cTextBank() {
    if (mOwner) mOwner->Release();
}

int32_t cTextBank::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_TextBank, IID_Plugin});
}
