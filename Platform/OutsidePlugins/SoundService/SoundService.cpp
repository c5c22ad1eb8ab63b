/*
 * Plays wave files through one mixer session, opened by Setup or by the first sound that needs it.
 * A sound is made from a file read whole, joins mSounds, and holds a mixer channel from a
 * successful Play until Stop. Tick moves the sounds around the listener and ends the finished
 * one-shot ones. GiveBack is where a sound dies: it stops, frees its wave, leaves mSounds and
 * deletes itself, so a loop over mSounds must not call it on the way. The sounds keep a plain
 * pointer to the service and use its session, so both must outlive them.
 */
#include "Platform/OutsidePlugins/SoundService/SoundService.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Include/ViewerAxes.h"
#include "Include/PluginEntry.h"
#include "Platform/Audio.h"
#include "Platform/Paths.h"

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cSoundServicePlugin>(host, pluginFolder);
}

namespace {

constexpr long kMaxWaveBytes = 16 * 1024 * 1024;
constexpr uint32_t kLoopFlag = 2;  // flags 3: a looping sound
constexpr int16_t kLoopForever = -1;
constexpr uint16_t kSessionLatencyMs = 100;

// Names come as the callers build them (Windows separators, any letter case).
bool ReadFile(const char* name, std::vector<uint8_t>* bytes) {
    const std::filesystem::path path = paths_resolve(name);
    std::string read;
    // An empty file counts as a failure, like a missing one or one above kMaxWaveBytes.
    if (path.empty() || !paths_read_file(path, uint64_t(kMaxWaveBytes), &read) || read.empty())
        return false;
    bytes->assign(read.begin(), read.end());
    return true;
}

}  // namespace

void cSoundListener::SetFactors(double distance, double doppler, double rolloff) {
    (void)doppler;
    (void)rolloff;
    // Zero, negative, infinite and NaN factors leave the previous scale in force.
    if (std::isfinite(distance) && distance > 0.0) metresPerUnit = distance;
}

void cSoundListener::SetOrientation(double pitch, double roll, double minusHeading) {
    if (!std::isfinite(pitch) || !std::isfinite(roll) || !std::isfinite(minusHeading)) return;
    pitchRad = pitch;
    rollRad = roll;
    // Callers pass the heading negated; undoing it here lets Place work with the heading itself.
    headingRad = -minusHeading;
}

c3DSound::c3DSound(cSoundService* service, sQmix_wave* wave, bool looping, double lengthS)
    : mService(service), mWave(wave), mLooping(looping), mLengthS(lengthS) {}

void c3DSound::Play() {
    // A sound that still holds a channel plays on it again instead of taking a second one.
    if (mChannel == kNoChannel) mChannel = mService->TakeChannel(this);
    if (mChannel == kNoChannel) return;  // all eight busy: this one is not heard
    sQmix_session* session = mService->Session();
    qmix_enable_channel(session, mChannel, 0, 1);
    // The channel gets its place before the wave starts, so the sound does not begin from wherever
    // the channel's last user was.
    Place(mService->Listener());
    qmix_set_frequency(session, mChannel, 0, mFrequencyHz);
    sQmix_play play = {};
    play.size = sizeof play;
    play.session = session;
    play.channel = mChannel;
    play.wave = mWave;
    play.flags = QMIX_PLAY_NOW;
    play.loops = mLooping ? kLoopForever : 0;
    play.volume = mVolume;
    play.user_value = -1;
    qmix_play(&play);
}

void c3DSound::Stop() {
    if (mChannel == kNoChannel) return;
    // The channel is emptied before it is freed, as another sound may take it from then on.
    // Clearing mChannel makes a second Stop do nothing.
    qmix_flush_channel(mService->Session(), mChannel, 0);
    mService->FreeChannel(mChannel);
    mChannel = kNoChannel;
}

void c3DSound::SetVolume(double volume) {
    if (!std::isfinite(volume)) return;
    // The clamp keeps the product within int16_t: 0.5 becomes 16383 (the fraction is cut), 2.0
    // becomes 32767. Without a channel the value waits in mVolume for the next Play.
    mVolume = int16_t(std::clamp(volume, 0.0, 1.0) * 32767.0);
    if (mChannel != kNoChannel) qmix_set_volume(mService->Session(), mChannel, 0, mVolume);
}

void c3DSound::SetFrequency(double hz) {
    // A rate outside 1 to 200000 Hz is ignored, not clamped, so the previous one stays.
    if (!std::isfinite(hz) || hz < 1.0 || hz > 200000.0) return;
    mFrequencyHz = int32_t(hz);
    if (mChannel != kNoChannel) qmix_set_frequency(mService->Session(), mChannel, 0, mFrequencyHz);
}

int32_t c3DSound::IsPlaying() {
    // A finished sound can still hold its channel; it reports 0 all the same, and the channel
    // stays taken until Stop.
    return mChannel != kNoChannel && !qmix_is_channel_done(mService->Session(), mChannel) ? 1 : 0;
}

double c3DSound::GetPlayPosition() {
    if (mChannel == kNoChannel || mService->OutputRate() == 0) return 0.0;
    // Frames over the output rate give seconds: 44100 frames at 22050 Hz are 2 s. For a wave of
    // 1.5 s a looping sound then reports 0.5 and a single one 1.5. A loop of length 0 takes the
    // second branch, which avoids fmod by zero.
    const double played =
        double(qmix_channel_frames(mService->Session(), mChannel)) / mService->OutputRate();
    return mLengthS > 0.0 && mLooping ? std::fmod(played, mLengthS) : std::min(played, mLengthS);
}

void c3DSound::GiveBack() {
    // The order matters: the channel must let go of the wave before it is freed, and the delete
    // comes last because the calls before it use the members. The caller's pointer is dead
    // afterwards.
    Stop();
    qmix_free_wave(mService->Session(), mWave);
    mService->Forget(this);
    delete this;
}

// Caller axes (z, x, -y) back to the world in metres, then along the listener's right, forward
// and up axes. (Turned by the heading the other way, a source dead ahead of a camera facing a
// quarter turn from north sat in one ear.)
void c3DSound::Place(const cSoundListener& listener) {
    if (mChannel == kNoChannel) return;
    auto relative = [&listener](const sSoundPlace& a, const sSoundPlace& b, double scale) {
        const double unit = listener.metresPerUnit;
        // Undoes the caller's order (z, x, -y). A source 100 feet further along the caller's x is
        // 30.48 m along the world's z, and 30.48 / 1500 = 0.02032 in the mixer's position units.
        const double world[3] = {(a.y - b.y) * unit, -(a.z - b.z) * unit, (a.x - b.x) * unit};
        double seen[3];  // right, up, forward
        ViewerAxes(listener.pitchRad, listener.rollRad, listener.headingRad, world, seen);
        // The last two axes change places: ViewerAxes gives right, up, forward, and the mixer
        // wants right, forward, up.
        return sQmix_vector{float(seen[0] * scale), float(seen[2] * scale), float(seen[1] * scale)};
    };
    const sQmix_vector where = relative(mPosition, listener.position, 1.0 / kDefaultFarEdgeM);
    const sQmix_vector speed = relative(mVelocity, listener.velocity, 1.0);
    qmix_set_source_position(mService->Session(), mChannel, 0, &where);
    qmix_set_source_velocity(mService->Session(), mChannel, 0, &speed);
}

cSoundService::cSoundService(cISimHost* host) : mHost(host) {
    mOwner = host;
}

cSoundService::~cSoundService() {
    // Sounds the callers never gave back go with the service.
    while (!mSounds.empty()) mSounds.back()->GiveBack();
    // Closed after the sounds, since giving them back flushes channels and frees waves through
    // this session.
    if (mSession) qmix_close_session(mSession);
}

int32_t cSoundService::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_SoundService, IID_Plugin});
}

bool cSoundService::Setup(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                          const sWaveFormat* format, int32_t) {
    // The first session stays for the life of the service, so a format passed after a sound has
    // opened it has no effect.
    if (mSession) return true;
    sAudio_format output = kQmixDefaultOutput;
    // Any other format falls back to the mixer's default. Accepted stereo at 22050 Hz gives 22050
    // * 2 * 2 = 88200 bytes a second in frames of 4 bytes.
    if (format && format->formatTag == 1 && format->bitsPerSample == 16 &&
        (format->channels == 1 || format->channels == 2) && format->samplesPerSecond >= 8000 &&
        format->samplesPerSecond <= 48000) {
        output = {1,
                  format->channels,
                  format->samplesPerSecond,
                  format->samplesPerSecond * format->channels * 2,
                  uint16_t(format->channels * 2),
                  16};
    }
    sQmix_config config = {};
    config.size = sizeof config;
    config.channel_count = kSoundChannels;
    config.latency_ms = kSessionLatencyMs;
    mSession = qmix_configure_init(&config, &output);
    if (!mSession) return false;
    mOutputRate = output.samples_per_second;
    qmix_open_channel(mSession, 0, QMIX_OPEN_ALL);
    qmix_activate(mSession, 1);
    return true;
}

bool cSoundService::EnsureSession() {
    return mSession || Setup(nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0);
}

void cSoundService::ActivateListener(cISoundListener* listener) {
    // Any pointer but our own listener, null included, turns off the placing in Tick; playing
    // sounds then keep their last place.
    mListenerActive = listener == &mListener;
}

int32_t cSoundService::TakeChannel(c3DSound* sound) {
    if (!mSession) return kNoChannel;
    for (int32_t channel = 0; channel < kSoundChannels; ++channel) {
        // Ended sounds give up their channels here, when another sound asks. Stop clears the
        // owner, so the next test finds the channel free. A one-shot sound is left for Tick to
        // give back.
        if (mChannelOwner[channel] && qmix_is_channel_done(mSession, channel) &&
            !mChannelOwner[channel]->playOnce) {
            mChannelOwner[channel]->Stop();  // finished: its channel is free again
        }
        if (!mChannelOwner[channel]) {
            mChannelOwner[channel] = sound;
            return channel;
        }
    }
    return kNoChannel;
}

void cSoundService::FreeChannel(int32_t channel) {
    if (channel >= 0 && channel < kSoundChannels) mChannelOwner[channel] = nullptr;
}

void cSoundService::Forget(c3DSound* sound) {
    std::erase(mSounds, sound);
}

void cSoundService::Tick(uint32_t nowMs) {
    (void)nowMs;
    // Ended sounds are collected first, because GiveBack erases from mSounds and would upset the
    // loop over it.
    std::vector<c3DSound*> ended;
    for (c3DSound* sound : mSounds) {
        if (mListenerActive) sound->Place(mListener);
        if (sound->playOnce && !sound->IsPlaying()) ended.push_back(sound);
    }
    for (c3DSound* sound : ended) sound->GiveBack();
}

bool cSoundService::StopAll() {
    bool any = false;
    for (c3DSound* sound : mSounds) {
        // Asked before Stop, after which the answer would be 0. The sounds stay in mSounds, and
        // one-shot ones go at the next Tick.
        if (sound->IsPlaying()) any = true;
        sound->Stop();
    }
    return any;
}

cI3DSound* cSoundService::CreateSound(const char* waveFile, int32_t flags, int32_t value) {
    (void)value;
    if (!waveFile || !*waveFile || !EnsureSession()) return nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadFile(waveFile, &bytes)) return nullptr;
    sQmix_wave* wave = qmix_open_wave(mSession, bytes.data(), bytes.size(), QMIX_WAVE_FILE);
    if (!wave) return nullptr;
    c3DSound* sound = new (std::nothrow)
        c3DSound(this, wave, (uint32_t(flags) & kLoopFlag) != 0, qmix_wave_seconds(mSession, wave));
    if (!sound) {
        // No sound took ownership of the wave, so it is freed here.
        qmix_free_wave(mSession, wave);
        return nullptr;
    }
    mSounds.push_back(sound);
    return sound;
}

void cSoundService::PlaySound(const char* name, int32_t, int32_t) {
    cI3DSound* made = CreateSound(name, 1, 0);
    if (!made) return;
    c3DSound* sound = static_cast<c3DSound*>(made);
    sound->playOnce = true;
    // Starts at the listener's own position, an offset of zero. The position is copied once, so a
    // listener that moves on leaves the sound behind.
    sound->SetPosition(mListener.position.x, mListener.position.y, mListener.position.z);
    sound->Play();
    // With no free channel the sound is dropped at once; the caller holds no pointer to it.
    if (!sound->IsPlaying()) sound->GiveBack();
}

cSoundServicePlugin::~cSoundServicePlugin() {
    PluginEntryForget(this);
}
