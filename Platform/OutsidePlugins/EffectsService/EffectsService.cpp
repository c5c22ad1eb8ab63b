#include "Include/PluginAnswer.h"
#include "Platform/OutsidePlugins/EffectsService/EffectsService.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <sstream>

#include "Include/PluginEntry.h"
#include "Include/TextZeros.h"
#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Platform/Paths.h"

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cEffectsServiceFactory>(host, pluginFolder);
}

namespace {

constexpr int32_t kMatrixOne = 4096;
constexpr float kStepMsPerSecond = 1000.0f;
constexpr double kWuPerM = 1024.0;
constexpr float kLongestStepS = 1.0f;
constexpr double kPi = 3.14159265358979323846;
// The dark level's colour: the picture reddens as it darkens.
constexpr sColour kDarkColour{0, 0, 160, 255};
// A particle slows by this fraction of its speed each second, so bursts spread and settle.
constexpr double kDragPerS = 1.2;

// The effects table is a few hundred short lines.
constexpr uint64_t kMaxTableBytes = uint64_t(1) << 20;

}  // namespace

cEffectsService::cEffectsService(cISimHost* host, const std::string& folder) : mHost(host) {
    mOwner = host;
    if (folder.empty()) return;
    mFileName = folder + "\\" + kEffectsFileName;
    const std::filesystem::path file = paths_resolve(mFileName);
    std::string text, why;
    if (file.empty() || !paths_read_file(file, kMaxTableBytes, &text, &why)) {
        Report((file.empty() ? std::string("the effects file is missing") : why) +
               "; effects are not drawn");
        return;
    }
    // Zeros are what an interrupted copy leaves: the table would read as ending at them.
    if (const size_t line = TextZerosLine(text)) {
        Report(TextZerosProblem(line) + "; effects are not drawn");
        return;
    }
    LoadTable(text);
}

cEffectsService::~cEffectsService() {
    StopAll();
}

// Named once for the run, as every data file that cannot be used is.
void cEffectsService::Report(const std::string& problem) const {
    const std::string file = mFileName.empty() ? std::string(kEffectsFileName) : mFileName;
    if (mHost)
        mHost->ReportDataFile(file.c_str(), problem.c_str(), true);
    else
        std::cerr << "EffectsService: " << paths_display(file) << ": " << problem << "\n";
}

bool cEffectsService::LoadTable(const std::string& text) {
    if (!mTable.Read(text)) {
        Report("refused at " + mTable.Error() + "; effects are not drawn");
        return false;
    }
    // Every effect the game starts is named in the file: one of none is emptied or spoiled.
    if (mTable.Size() == 0) {
        Report("the effects file holds no effect (empty?); effects are not drawn");
        return false;
    }
    return true;
}

int32_t cEffectsService::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_EffectsService, IID_Plugin});
}

tEffectHandle cEffectsService::Start(sEffect effect) {
    // Handles are never reused, so a stale handle can only miss.
    const tEffectHandle handle = ++mLastHandle;
    if (effect.occupant) effect.occupant->AddRef();
    mLive.emplace(handle, std::move(effect));
    return handle;
}

void cEffectsService::End(sEffect& effect) {
    if (effect.light && mHost) mHost->RemoveLight(effect.light);
    effect.light = 0;
}

void cEffectsService::Stop(tEffectHandle handle) {
    auto found = mLive.find(handle);
    if (found == mLive.end()) return;
    sEffect effect = std::move(found->second);
    mLive.erase(found);
    End(effect);
    // Last: letting the occupant go may run its end, which may stop more effects.
    if (effect.occupant) effect.occupant->Release();
}

void cEffectsService::StopAll() {
    std::map<tEffectHandle, sEffect> live;
    live.swap(mLive);
    for (auto& [handle, effect] : live) End(effect);
    for (auto& [handle, effect] : live) {
        if (effect.occupant) effect.occupant->Release();
    }
    mParticles.clear();
}

tEffectHandle cEffectsService::StartMarker(int32_t kind, const sVector* position,
                                           cIOccupant* occupant, const sVector* offset) {
    sEffect effect;
    effect.kind = kind;
    effect.occupant = occupant;
    const sVector* at = occupant ? offset : position;
    if (at) effect.position = *at;
    return Start(std::move(effect));
}

tEffectHandle cEffectsService::StartEffect(const char* name, const sVector* position,
                                           cIOccupant* occupant) {
    sEffect effect;
    effect.name = name ? name : "";
    effect.occupant = occupant;
    effect.emitter = mTable.Find(effect.name.c_str());
    if (position) effect.position = *position;
    return Start(std::move(effect));
}

// The world registry has let the occupant go when only this service's references are left.
bool cEffectsService::Orphaned(cIOccupant* occupant) const {
    uint32_t ours = 0;
    for (const auto& [handle, effect] : mLive) ours += effect.occupant == occupant ? 1 : 0;
    occupant->AddRef();
    const uint32_t count = occupant->Release();
    return count <= ours;
}

void cEffectsService::Emit(sEffect& effect, int32_t count) {
    const sEmitter& e = *effect.emitter;
    const sVector at = WorldPosition(effect);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double cosSpread = std::cos(double(e.spreadDeg) * kPi / 180.0);
    for (int32_t i = 0; i < count && int32_t(mParticles.size()) < kMaxParticles; ++i) {
        // Evenly over the cap of the sphere within the spread of straight up.
        const double y = 1.0 - unit(mRandom) * (1.0 - cosSpread);
        const double around = unit(mRandom) * 2.0 * kPi;
        const double flat = std::sqrt(std::max(0.0, 1.0 - y * y));
        const double speed = double(e.speedMs) * kWuPerM * (0.5 + 0.5 * unit(mRandom));
        mParticles.push_back({double(at.x), double(at.y), double(at.z),
                              speed * flat * std::cos(around), speed * y,
                              speed * flat * std::sin(around), 0.0f, &e});
    }
}

void cEffectsService::Step() {
    float frameS = mHost ? mHost->GetFrameSeconds() : 0.0f;
    if (!(frameS > 0.0f)) frameS = 0.0f;
    if (frameS > kLongestStepS) frameS = kLongestStepS;
    const uint32_t stepMs = uint32_t(frameS * kStepMsPerSecond);

    // The particles already out move and age first, so those this step emits are drawn at their
    // start, young and where they were made, however long the frame. The drag is taken over the
    // whole frame, so a particle goes as far in a second of long frames as of short ones.
    const double dt = frameS;
    const double keep = std::exp(-kDragPerS * dt);
    const double travelS = dt > 0.0 ? (1.0 - keep) / kDragPerS : 0.0;
    for (sParticle& p : mParticles) {
        p.ageS += frameS;
        p.x += p.vx * travelS;
        p.y += p.vy * travelS + double(p.emitter->riseMs) * kWuPerM * dt;
        p.z += p.vz * travelS;
        p.vx *= keep;
        p.vy *= keep;
        p.vz *= keep;
    }
    std::erase_if(mParticles, [](const sParticle& p) { return p.ageS >= p.emitter->lifeS; });

    std::vector<tEffectHandle> ended;
    for (auto& [handle, effect] : mLive) {
        effect.ageMs += stepMs;
        if (effect.occupant && Orphaned(effect.occupant)) {
            ended.push_back(handle);
            continue;
        }
        if (!effect.emitter) continue;
        const sEmitter& e = *effect.emitter;
        if (!effect.started) {
            effect.started = true;
            Emit(effect, e.count);
            if (e.light && mHost) {
                const sVector at = WorldPosition(effect);
                effect.light = mHost->AddLight(&at, e.lightColour, e.lightReachShift, nullptr);
            }
        } else {
            effect.ageS += frameS;
            const bool running = e.durationS == 0.0f || effect.ageS <= e.durationS;
            if (running && e.rate > 0.0f) {
                effect.owed += e.rate * frameS;
                const int32_t due = int32_t(effect.owed);
                effect.owed -= float(due);
                Emit(effect, due);
            }
            if (effect.light && mHost) {
                const sVector at = WorldPosition(effect);
                mHost->MoveLight(effect.light, &at);
            }
        }
        // One-shot effects end by themselves: their starters keep no handle to stop.
        if (e.durationS > 0.0f && effect.ageS >= e.durationS) ended.push_back(handle);
    }
    for (tEffectHandle handle : ended) Stop(handle);
}

cIEffectsCanvas* cEffectsService::Canvas() {
    return AnswerOf<cIEffectsCanvas>(mHost, IID_EffectsCanvas);
}

sColour cEffectsService::TintFor(int32_t fade, int32_t dark) {
    const double a1 = double(std::clamp(fade, 0, kTintLevels - 1)) / (kTintLevels - 1);
    const double a2 = double(std::clamp(dark, 0, kTintLevels - 1)) / (kTintLevels - 1);
    // Black laid over the picture, then the dark colour over that, as one colour and strength.
    const double a = 1.0 - (1.0 - a1) * (1.0 - a2);
    if (a <= 0.0) return sColour{0, 0, 0, 0};
    auto part = [&](uint8_t c) { return uint8_t(std::lround(c * a2 / a)); };
    return sColour{part(kDarkColour.blue), part(kDarkColour.green), part(kDarkColour.red),
                   uint8_t(std::lround(a * 255.0))};
}

void cEffectsService::Draw() {
    mSprites.clear();
    for (const sParticle& p : mParticles) {
        const sEmitter& e = *p.emitter;
        const float f = std::clamp(p.ageS / e.lifeS, 0.0f, 1.0f);
        const sColour colour = e.ColourAt(f);
        if (colour.alpha == 0) continue;
        const double radiusM = e.sizeStartM + (e.sizeEndM - e.sizeStartM) * f;
        mSprites.push_back(
            {{int32_t(std::lround(p.x)), int32_t(std::lround(p.y)), int32_t(std::lround(p.z))},
             int32_t(std::lround(radiusM * kWuPerM)),
             colour,
             e.sprite});
    }
    if (cIEffectsCanvas* canvas = Canvas()) {
        if (!mSprites.empty()) canvas->DrawSprites(mSprites.data(), int32_t(mSprites.size()));
        canvas->SetTint(TintFor(mFade, mDark));
    }
    // The tints are set anew for every drawn frame.
    mFade = 0;
    mDark = 0;
}

void cEffectsService::SetFadeLevel(int32_t level) {
    mFade = std::clamp(level, 0, kTintLevels - 1);
}

void cEffectsService::SetDarkLevel(int32_t level) {
    mDark = std::clamp(level, 0, kTintLevels - 1);
}

sVector cEffectsService::WorldPosition(const sEffect& effect) const {
    if (!effect.occupant) return effect.position;
    const sVector* at = effect.occupant->GetPosition();
    const sMatrix* m = effect.occupant->GetTransform();
    if (!at) return effect.position;
    if (!m)
        return {at->x + effect.position.x, at->y + effect.position.y, at->z + effect.position.z};
    const int64_t x = effect.position.x, y = effect.position.y, z = effect.position.z;
    return {at->x + int32_t((m->r[0] * x + m->r[3] * y + m->r[6] * z) / kMatrixOne),
            at->y + int32_t((m->r[1] * x + m->r[4] * y + m->r[7] * z) / kMatrixOne),
            at->z + int32_t((m->r[2] * x + m->r[5] * y + m->r[8] * z) / kMatrixOne)};
}

cEffectsServiceFactory::cEffectsServiceFactory(cISimHost* host)
    : mHost(host), mFolder(PluginFolder<cEffectsServiceFactory>()) {
    mOwner = host;
}

cEffectsServiceFactory::~cEffectsServiceFactory() {
    PluginEntryForget(this);
}

int32_t cEffectsServiceFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_EffectsServiceFactory, IID_Plugin});
}

bool cEffectsServiceFactory::Create(cIEffectsService** out) {
    if (!out) return false;
    *out = new (std::nothrow) cEffectsService(mHost, mFolder);
    return *out != nullptr;
}
