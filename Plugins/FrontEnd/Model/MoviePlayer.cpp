/*
 * Plays one full-screen movie and one briefing movie through a replaceable movie layer, and draws
 * the briefing picture. Opening a movie stores its handle, polling asks the layer whether it still
 * runs, and the poll that finds it ended closes it and clears the handle. The briefing movie plays
 * into the surface of the briefing picture, and DrawBriefImage() brings that surface to the
 * screen. The two movies have separate handles, so stopping one leaves the other alone.
 */
#include "Plugins/FrontEnd/Model/MoviePlayer.h"

#include "Include/cISimHost.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {

constexpr int32_t kBriefX = 26, kBriefY = 52, kBriefShownW = 588, kBriefShownH = 350;
constexpr int32_t kPlayWithSound = 1;

// Looks the host up anew on each call; without one, opening gives null with size 0 by 0, and
// playing or polling gives false.
class cHostMovieLayer : public cMovieLayer {
  public:
    sMovie* Open(sFolder* folder, const char* name, int32_t* width, int32_t* height) override {
        *width = 0;
        *height = 0;
        cISimHost* host = GetHost();
        sMovie* movie = host ? host->OpenMovie(folder, name, 0) : nullptr;
        if (movie) {
            *width = host->GetScreenWidth();
            *height = host->GetScreenHeight();
        }
        return movie;
    }
    bool Play(sMovie* movie, sSurface* target, int32_t x, int32_t y, int32_t width,
              int32_t height) override {
        cISimHost* host = GetHost();
        return host &&
               host->SetMovieParams(movie, target, 0, x, y, width, height, kPlayWithSound) != 0;
    }
    bool IsRunning(sMovie* movie) override {
        cISimHost* host = GetHost();
        return host && host->PollMovie(movie, 1) != 0;
    }
    void Close(sMovie* movie) override {
        if (cISimHost* host = GetHost()) host->CloseMovie(movie);
    }
};

}  // namespace

cMovieLayer* HostMovieLayer() {
    static cHostMovieLayer layer;
    return &layer;
}

cMoviePlayer::cMoviePlayer() : mLayer(HostMovieLayer()) {}

cMoviePlayer::~cMoviePlayer() {
    // A movie still open when the front end goes is closed, never left to the host.
    if (mMovie) mLayer->Close(mMovie);
    if (mBriefMovie) mLayer->Close(mBriefMovie);
    // Released after the briefing movie is closed, because that movie has this surface as its
    // target.
    mBrief.Release();
}

// The handle is kept even when playing is refused, so false does not mean that nothing is open;
// PollMovie() closes it once the layer reports it as not running.
bool cMoviePlayer::PlayMovie(const char* folder, const char* fileName) {
    cISimHost* host = GetHost();
    if (!host) return false;
    if (mMovie) {  // a second movie replaces the first rather than leaking its handle
        mLayer->Close(mMovie);
        mMovie = nullptr;
    }
    cHostResource resource;
    resource.Open(folder ? folder : "");
    host->ClearScreenBuffers(sColour{});
    int32_t w = 0, h = 0;
    mMovie = mLayer->Open(resource.Handle(), fileName, &w, &h);
    bool played = false;
    if (mMovie) {
        // Centres the movie: 320 wide on a screen of 640 gives 320 - 160 = 160. The host's layer
        // reports the screen's size, which gives 0.
        const int32_t x = host->GetScreenWidth() / 2 - w / 2;
        const int32_t y = host->GetScreenHeight() / 2 - h / 2;
        played = mLayer->Play(mMovie, host->GetScreenSurface(), x, y, w, h);
    }
    resource.Close();
    return played;
}

bool cMoviePlayer::PollMovie(bool* playing) {
    if (playing) *playing = false;
    cISimHost* host = GetHost();
    if (!cFrontEndServices::Instance() || !host) return false;
    // With no movie open the poll succeeds with playing false and leaves the screen mode alone, so
    // the mode is set once for each finished movie.
    if (!mMovie) return true;
    if (mLayer->IsRunning(mMovie)) {
        host->FlipScreen();
        if (playing) *playing = true;
        return true;
    }
    mLayer->Close(mMovie);
    mMovie = nullptr;
    host->SetScreenMode(host->GetScreenModeRecord());
    return true;
}

bool cMoviePlayer::LoadBriefImage() {
    return mBrief.Load(kBriefW, kBriefH, "", kBriefImageName);
}

bool cMoviePlayer::DrawBriefImage() {
    cSurface screen;
    if (!screen.AttachToScreen()) return false;
    if (!mBrief.Handle() || !screen.Handle()) return true;
    // Stretches 320 by 240 to 588 by 350, so the picture ends at x = 614 and y = 402 and does not
    // keep its proportions.
    screen.StretchBlit(mBrief, 0, 0, kBriefW, kBriefH, kBriefX, kBriefY, kBriefShownW,
                       kBriefShownH);
    return true;
}

bool cMoviePlayer::OpenBriefMovie(const char* fileName, int32_t x, int32_t y) {
    if (mBriefMovie) StopBriefMovie();
    cHostResource folder;
    if (!folder.OpenDefault()) return false;
    int32_t w = 0, h = 0;
    mBriefMovie = mLayer->Open(folder.Handle(), fileName, &w, &h);
    bool result = false;
    // The frames go into the briefing picture, not to the screen.
    if (mBriefMovie) result = mLayer->Play(mBriefMovie, mBrief.Handle(), x, y, w, h);
    folder.Close();
    return result;
}

bool cMoviePlayer::PollBriefMovie() {
    if (mBriefMovie && !mLayer->IsRunning(mBriefMovie)) {
        mLayer->Close(mBriefMovie);
        mBriefMovie = nullptr;
    }
    return true;
}

bool cMoviePlayer::StopBriefMovie() {
    if (mBriefMovie) {
        mLayer->Close(mBriefMovie);
        mBriefMovie = nullptr;
    }
    return true;
}
