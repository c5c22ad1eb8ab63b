// libFuzzer harness over the options-file readers: the quoted form's normalisation, then the
// game-options and player-options lines. Besides crashes and sanitizer reports it traps when a
// text field of the record is left without its terminator.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Plugins/FrontEnd/Model/OptionsStore.h"

namespace {
void Require(bool condition) {
    if (!condition) __builtin_trap();
}
template <size_t tBytes>
void RequireTerminated(const char (&field)[tBytes]) {
    Require(std::memchr(field, 0, tBytes) != nullptr);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!cGameOptionsStore::Instance()) cGameOptionsStore::CreateInstance();
    cGameOptionsStore* store = cGameOptionsStore::Instance();
    std::string text(reinterpret_cast<const char*>(data), size);
    const size_t before = text.size();
    NormaliseOptionsText(&text);
    Require(text.size() == before);
    store->ApplyGameOptionsText(text);
    store->ApplyPlayerOptionsText(text);
    const sGameOptions* options = store->GetGameOptionsRecord();
    RequireTerminated(options->name);
    RequireTerminated(options->map);
    RequireTerminated(options->realism);
    for (uint8_t flag : {options->fuelConsumption, options->trueThrust, options->targetLocation})
        Require(flag <= 1);
    const int32_t side = store->GetJoinSide();
    Require(side >= -1 && side <= 1);
    std::string map;
    store->GetMapName(&map);
    Require(map.size() < sizeof options->map);
    return 0;
}
