// Synthesises the default data set's sounds into the run tree: MakeSoundData <run tree>.
#include <cstdio>

#include "Tools/DataKit/GameSounds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeSoundData <run tree>\n");
        return 2;
    }
    if (!SaveGameSounds(argv[1])) {
        std::fprintf(stderr, "MakeSoundData: cannot write the sounds\n");
        return 1;
    }
    return 0;
}
