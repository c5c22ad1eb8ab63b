/*
 * Exports the entry point that gives the host this module's factory, and lets that factory make
 * sentence builders. Each builder works on the same host the factory was given.
 */
#include <new>

#include "Include/PluginEntry.h"
#include "Plugins/PhraseBook/PhraseBook.h"

namespace {
constexpr float kPhraseBookVersion = 1.0f;
}

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cPhraseBookFactory>(host, pluginFolder);
}

// The factory holds its host without a reference: the host outlives every plug-in object.
cPhraseBookFactory::cPhraseBookFactory(cISimHost* host) {
    mOwner = host;
    mVersion = kPhraseBookVersion;
}

cPhraseBookFactory::~cPhraseBookFactory() {
    PluginEntryForget(this);
}

int32_t cPhraseBookFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_PhraseBookFactory, IID_Plugin});
}

bool cPhraseBookFactory::Create(cISentenceBuilder** out) {
    if (!out) return false;
    *out = nullptr;
    // Running out of memory becomes a false return, with *out still null because it is overwritten
    // only once the constructor has finished.
    try {
        *out = new cSentenceBuilder(mOwner);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
