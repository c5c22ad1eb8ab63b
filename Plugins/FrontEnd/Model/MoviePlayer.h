#pragma once
// Full-screen movies, a small movie played into the briefing picture, and the still briefing
// picture "brief1.pcx". Movies come through a layer that may have none to give: the host's
// layer answers every open with "no movie" while the host knows no movie format, and the
// player then stays idle.
#include <cstdint>

#include "Include/EngineHandles.h"
#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Kit/Singleton.h"
#include "Plugins/PaneKit/Surface.h"

class cMovieLayer {
  public:
    virtual ~cMovieLayer() = default;
    // Null when there is no such movie or no way to play it; the size is the movie's own.
    virtual sMovie* Open(sFolder* folder, const char* name, int32_t* width, int32_t* height) = 0;
    virtual bool Play(sMovie* movie, sSurface* target, int32_t x, int32_t y, int32_t width,
                      int32_t height) = 0;  // false: parameters refused
    virtual bool IsRunning(sMovie* movie) = 0;
    virtual void Close(sMovie* movie) = 0;
};

// The host's movie operations. Its handles do not tell their size, so a movie opened there
// counts as one of the screen's size.
cMovieLayer* HostMovieLayer();

// The briefing's still picture. No screen shows it, so it is not among the files the front end
// loads (its data tables list only what is read).
inline constexpr const char* kBriefImageName = "brief1.pcx";

class cMoviePlayer : public cSingleton<cMoviePlayer> {
  public:
    static constexpr int32_t kBriefW = 320;
    static constexpr int32_t kBriefH = 240;

    virtual ~cMoviePlayer();

    void SetLayer(cMovieLayer* layer) { mLayer = layer ? layer : HostMovieLayer(); }

    bool PlayMovie(const char* folder, const char* fileName);
    bool PollMovie(bool* playing);  // once a frame until playing is false
    bool LoadBriefImage();
    bool DrawBriefImage();
    bool OpenBriefMovie(const char* fileName, int32_t x, int32_t y);
    bool PollBriefMovie();
    bool StopBriefMovie();

    bool HasMovie() const { return mMovie != nullptr; }
    bool HasBriefMovie() const { return mBriefMovie != nullptr; }

  private:
    friend class cSingleton<cMoviePlayer>;
    cMoviePlayer();

    cMovieLayer* mLayer;
    sMovie* mMovie = nullptr;
    sMovie* mBriefMovie = nullptr;
    cSurface mBrief;
};
