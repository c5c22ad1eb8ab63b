#pragma once
// The movie handle. No codec and no file type is recognised, so every open is refused with a
// warning on the "MOVIE" channel and no movie ever plays; a handle, were one made, keeps its
// play parameters for a player that is not there. Main thread only.
#include <cstdint>

#include "Include/EngineHandles.h"

struct sDsound;

constexpr uint32_t kMovieSoundFlag = 1;  // movie_set_params flags: play the movie's sound

struct sMovie {
    sFolder* folder;
    char name[261];
    sSurface* target;  // when null, x and y are cleared
    int32_t mode;
    int32_t flags;
    int32_t x, y, width, height;
    int32_t play_state;
    int32_t codec;  // 0: unknown, the only kind found
};

// Null: refused ("Unknown codec / filetype: <name> [Video\Movie]"), with nothing left for the
// caller to free.
sMovie* movie_open(sFolder* folder, const char* name);
// 1, or 0 without a handle. Asking for sound without a DirectSound object clears the flag.
int movie_set_params(sMovie* movie, sSurface* target, int32_t mode, int32_t flags, int32_t x,
                     int32_t y, int32_t width, int32_t height);
int movie_poll(sMovie* movie);   // 1, or 0 without a handle
int movie_close(sMovie* movie);  // 1 (the handle is freed), or 0 without a handle

// The DirectSound object a player would use; the program gives none. Null: none.
void movie_set_direct_sound(sDsound* object);
