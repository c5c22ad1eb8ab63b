// Makes the effects file of the effects service.
// Usage: MakeEffectData <effects service folder>
#include <cstdio>

#include "Tools/DataKit/EffectTables.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeEffectData <effects service folder>\n");
        return 2;
    }
    if (!SaveEffectData(argv[1])) {
        std::fprintf(stderr, "MakeEffectData: cannot write the effects file\n");
        return 1;
    }
    return 0;
}
