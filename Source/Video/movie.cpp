// The movie handle: every request answered, every movie refused.
#include <cstdio>
#include <cstring>

#include "Source/Base/block.h"
#include "Source/Video/movie.h"
#include "Source/Base/stop.h"

namespace {

sDsound* direct_sound = nullptr;

constexpr int32_t kCodecUnknown = 0;
constexpr int32_t kCodecPlayable = 1;

// The codec of a file: none is known.
int32_t find_codec(const sMovie*) {
    return kCodecUnknown;
}

}  // namespace

sMovie* movie_open(sFolder* folder, const char* name) {
    auto* movie = static_cast<sMovie*>(block_calloc(sizeof(sMovie)));
    if (!movie) {
        debug_log("MOVIE", "Cannot allocate movie handle [Video\\Movie]");
        return nullptr;
    }
    movie->folder = folder;
    std::snprintf(movie->name, sizeof movie->name, "%s", name ? name : "");
    movie->codec = find_codec(movie);
    if (movie->codec == kCodecUnknown) {
        debug_log("MOVIE", "Unknown codec / filetype: %s [Video\\Movie]", movie->name);
        // The caller gets nothing, so nothing may be left behind.
        block_free(movie, sizeof(sMovie));
        return nullptr;
    }
    return movie;
}

int movie_set_params(sMovie* movie, sSurface* target, int32_t mode, int32_t flags, int32_t x,
                     int32_t y, int32_t width, int32_t height) {
    if (!movie) return 0;
    movie->target = target;
    movie->mode = mode;
    movie->flags = flags;
    movie->x = target ? x : 0;
    movie->y = target ? y : 0;
    movie->width = width;
    movie->height = height;
    movie->play_state = 0;
    if ((movie->flags & kMovieSoundFlag) && !direct_sound) {
        debug_log("MOVIE", "NULL Direct Sound Object [Video\\Movie]");
        movie->flags &= ~int32_t(kMovieSoundFlag);
    }
    return 1;
}

int movie_poll(sMovie* movie) {
    if (!movie) return 0;
    if (movie->codec != kCodecPlayable && movie->play_state == 1) movie->play_state = 0;
    return 1;
}

int movie_close(sMovie* movie) {
    if (!movie) return 0;
    block_free(movie, sizeof(sMovie));
    return 1;
}

void movie_set_direct_sound(sDsound* object) {
    direct_sound = object;
}
