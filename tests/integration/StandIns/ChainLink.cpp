// The stand-ins of the chained services the host creates while loading: one source, four
// modules; the definition STANDIN_PLAYER_REGISTRY, STANDIN_TEXT_BANK, STANDIN_PHRASE_BOOK or
// STANDIN_WORLD_REGISTRY says which. Each module's plug-in object is the factory; the service
// it makes answers every operation with the fakes' defaults.
#include "tests/integration/StandIns/StandIn.h"

namespace {

#if defined(STANDIN_PLAYER_REGISTRY)
#define STANDIN_NAME "PlayerRegistry"
using tService = cFakeNetPlayerRegistry;
using tFactory = cINetPlayerRegistryFactory;
constexpr GUID kServiceId = IID_NetPlayerRegistry;
constexpr GUID kFactoryId = IID_NetPlayerRegistryFactory;
#define STANDIN_CREATE bool CreateRegistry(cINetPlayerRegistry** out) override
#elif defined(STANDIN_TEXT_BANK)
#define STANDIN_NAME "TextBank"
using tService = cFakeTextBank;
using tFactory = cITextBankFactory;
constexpr GUID kServiceId = IID_TextBank;
constexpr GUID kFactoryId = IID_TextBankFactory;
#define STANDIN_CREATE bool Create(cITextBank** out) override
#elif defined(STANDIN_PHRASE_BOOK)
#define STANDIN_NAME "PhraseBook"
using tService = cFakeSentenceBuilder;
using tFactory = cIPhraseBookFactory;
constexpr GUID kServiceId = IID_PhraseBook;
constexpr GUID kFactoryId = IID_PhraseBookFactory;
#define STANDIN_CREATE bool Create(cISentenceBuilder** out) override
#elif defined(STANDIN_WORLD_REGISTRY)
#define STANDIN_NAME "WorldRegistry"
using tService = cFakeWorldService;
using tFactory = cIWorldFactory;
constexpr GUID kServiceId = IID_WorldService;
constexpr GUID kFactoryId = IID_WorldFactory;
#define STANDIN_CREATE bool Create(cIWorldService** out) override
#else
#error "say which chained service this module stands in for"
#endif

class cService : public cStandIn<tService> {
  public:
    cService() : cStandIn(STANDIN_NAME, {kServiceId}) {}
};

class cFactory : public cStandInFactory<cFake<tFactory>> {
  public:
    explicit cFactory(cISimHost* host)
        : cStandInFactory(host, STANDIN_NAME "Factory", {kFactoryId}) {}
    STANDIN_CREATE {
        if (!out) return false;
        *out = new cService;
        return true;
    }
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cFactory>(STANDIN_NAME, host, folder);
}
