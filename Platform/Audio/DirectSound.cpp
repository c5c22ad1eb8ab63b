// The DirectSound stand-in: an object to hand over, nothing behind it.
#include "Platform/Audio.h"

struct sDsound {
    int unused;
};

sDsound* dsound_create() {
    return new sDsound{0};
}
void dsound_release(sDsound* object) {
    delete object;
}
