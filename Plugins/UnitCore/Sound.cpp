#include "Include/PluginAnswer.h"
#include "Plugins/UnitCore/Sound.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <type_traits>
#include <utility>

#include "Include/DataFileLines.h"
#include "Include/Units.h"
#include "Include/ViewerAxes.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cISimHost.h"
#include "Include/cISoundService.h"

namespace {

// A wave handle may be held by several sounds (a copy shares its original's); the host's table
// is small, so each handle goes back to the host once, when its last holder lets it go.
//
// The count table is made at the first hold and goes with the last drop, so nothing of it is
// left once every sound let its wave go, and sounds let go while the module's statics are torn
// down still find it: the lock and the pointer need no construction and no destruction.
class cWaveHolders {
  public:
    void Hold(cISimHost* host, tSoundHandle wave) {
        std::lock_guard lock(mMutex);
        if (!mHolders) mHolders = new tCounts;
        ++(*mHolders)[{host, wave}];
    }
    // True when the caller was the last holder and must free the handle.
    bool Drop(cISimHost* host, tSoundHandle wave) {
        std::lock_guard lock(mMutex);
        if (!mHolders) return false;
        auto found = mHolders->find({host, wave});
        if (found == mHolders->end()) return false;
        if (--found->second > 0) return false;
        mHolders->erase(found);
        if (mHolders->empty()) {
            delete mHolders;
            mHolders = nullptr;
        }
        return true;
    }

  private:
    using tCounts = std::map<std::pair<cISimHost*, tSoundHandle>, int32_t>;
    std::mutex mMutex;
    tCounts* mHolders = nullptr;
};
static_assert(std::is_trivially_destructible_v<cWaveHolders>);

constinit cWaveHolders wave_holders;

}  // namespace

cSound::cSound(cISimHost* host) : mHost(host) {}

cSound::cSound(cISimHost* host, const char* waveFile, int32_t createFlags)
    : mHost(host), mUse3D(1), mCreateFlags(createFlags), m3DCreated(0) {
    DataCopyText(mWaveFile, waveFile);
}

cSound::cSound(const cSound& other) {
    CopyFrom(other);
}

// A 3-D object belongs to one sound only: sharing it would give it back twice.
cSound& cSound::operator=(const cSound& other) {
    if (this != &other) {
        StopPlaying();
        ReleaseWave();
        CopyFrom(other);
    }
    return *this;
}

cSound::~cSound() {
    StopPlaying();
    ReleaseWave();
}

void cSound::ReleaseWave() {
    if (mWave && mHost && wave_holders.Drop(mHost, mWave)) mHost->FreeSound(mWave);
    mWave = 0;
}

void cSound::CopyFrom(const cSound& other) {
    // The wave is shared; the playing instance stays the original's, since a copy that stopped
    // it on its way out would silence the original (or, once the number is reused, another).
    mHost = other.mHost;
    mWave = other.mWave;
    if (mWave && mHost) wave_holders.Hold(mHost, mWave);
    mInstance = 0;
    m3DSound = nullptr;
    mLoop = other.mLoop;
    mRange = other.mRange;
    DataCopyText(mWaveFile, other.mWaveFile);
    DataCopyText(mKey, other.mKey);
    DataCopyText(mFolder, other.mFolder);
    mUse3D = other.mUse3D;
    mCreateFlags = other.mCreateFlags;
    mFrequency = other.mFrequency;
    mOrientation = other.mOrientation;
    mStopFraction = other.mStopFraction;
    if (mUse3D) {
        m3DCreated = 0;
        mCreateFlags |= 1;
        if (mLoop) mCreateFlags |= 2;
    } else {
        m3DCreated = 1;
    }
}

void cSound::StopPlaying() {
    if (m3DSound) {
        m3DSound->Stop();
        m3DSound->GiveBack();
        m3DSound = nullptr;
    } else if (mInstance && mHost) {
        mHost->StopSound(mInstance);
    }
    mInstance = 0;
}

namespace {

constexpr double kRadiansPerAu = 0.00009587383901602732;  // 1 / 10430.374
constexpr double kRadiansPerCameraAu = 6.283185307179586 / 65520.0;

// The host's sound stage hears from the origin, facing along +z with +x to the right and +y up:
// a plain sound is handed over as the viewer meets it, its offset from the viewer taken along the
// camera's own right, up and forward axes (the rows of the engine's matrix for the camera's
// angles, whose forward at heading h is (-sin h, 0, cos h)). Turning the offset the other way
// doubled the camera's heading: a source dead ahead swung from ear to ear as the camera turned.
sVector SeenFromViewer(cIGameHelper* helper, const sVector& listener, const sVector& position) {
    const double dx = double(position.x) - listener.x, dy = double(position.y) - listener.y,
                 dz = double(position.z) - listener.z;
    const sAspect* camera = helper->GetCameraAngles();
    const double seen[3] = {dx, dy, dz};
    double out[3];
    ViewerAxes(camera ? camera->pitch * kRadiansPerCameraAu : 0.0,
               camera ? camera->roll * kRadiansPerCameraAu : 0.0,
               camera ? camera->heading * kRadiansPerCameraAu : 0.0, seen, out);
    return {ToWholeUnits(out[0]), ToWholeUnits(out[1]), ToWholeUnits(out[2])};
}

}  // namespace

void SoundServiceAxes(const sVector* v, double* x, double* y, double* z) {
    *x = WuToFeet(v->z);
    *y = WuToFeet(v->x);
    *z = WuToFeet(-double(v->y));
}

// The service's object is asked for once, at the first use of a 3-D sound.
void cSound::Make3D() {
    if (m3DCreated || !mUse3D || !mHost) return;
    m3DCreated = 1;
    if (auto* service = AnswerOf<cISoundService>(mHost, IID_SoundService)) {
        m3DSound = service->CreateSound(mWaveFile, mCreateFlags, 0);
    }
}

bool cSound::LoadWave() {
    if (mWave) return true;
    const char* folderName = std::strcmp(mFolder, ".") == 0 || !mFolder[0] ? "WAVS" : mFolder;
    sFolder* folder = mHost->OpenFolder(folderName, mHost->GetCurrentPath(0), 0);
    if (folder) {
        mHost->SetSoundFolder(folder);  // the host keeps the folder's path, not the handle
        mWave = mHost->LoadSound(mWaveFile);
        if (mWave) wave_holders.Hold(mHost, mWave);
        mHost->CloseFolder(folder);
    }
    return mWave != 0;
}

void cSound::Play(const sVector* position, int32_t frequency) {
    if (!mHost || !position) return;
    cIGame* game = mHost->GetGame();
    cIGameHelper* helper = game ? game->GetHelper() : nullptr;
    const sVector* listener = helper ? helper->GetViewerPosition() : nullptr;
    if (!listener) return;
    double dx = WuToMetres(listener->x) - WuToMetres(position->x);
    double dy = WuToMetres(listener->y) - WuToMetres(position->y);
    double dz = WuToMetres(listener->z) - WuToMetres(position->z);
    if (dx * dx + dy * dy + dz * dz > double(mRange) * mRange) return;
    Make3D();
    if (m3DSound) {
        if (frequency > 0) m3DSound->SetFrequency(double(frequency));
        SetPosition(position);
        if (m3DSound->IsPlaying()) return;
        m3DSound->Play();
        return;
    }
    if (!LoadWave()) return;
    sVector seen = SeenFromViewer(helper, *listener, *position);
    if (mInstance) {
        if (!mHost->IsSoundPlaying(mInstance)) {
            mInstance = 0;
        } else {
            if (frequency > 0) mHost->SetSoundFrequency(mInstance, frequency);
            // The viewer and the source move on while it plays.
            const sVector still = {0, 0, 0};
            mHost->MoveSound(mInstance, &seen, &still, &still);
        }
    }
    if (mInstance) return;
    mInstance = mLoop ? mHost->PlayLoopAt(mWave, &seen) : mHost->PlaySoundAt(mWave, &seen, 1);
}

void cSound::Stop() {
    Make3D();
    if (m3DSound) {
        m3DSound->Stop();
    } else if (mInstance && mHost) {
        mHost->StopSound(mInstance);
    }
}

bool cSound::IsPlaying() {
    if (mUse3D && !m3DCreated) return false;
    if (m3DSound) {
        if (!m3DSound->IsPlaying()) return false;
        double length = m3DSound->GetLength();
        if (mStopFraction > 0.0f && length > 0.0) {
            return m3DSound->GetPlayPosition() / length < double(mStopFraction);
        }
        return true;
    }
    // A plain sound, or a 3-D one the service could not make, plays through the host.
    if (!mInstance || !mHost) return false;
    if (mHost->IsSoundPlaying(mInstance)) return true;
    mHost->StopSound(mInstance);
    mInstance = 0;
    return false;
}

void cSound::SetPosition(const sVector* position) {
    Make3D();
    if (!m3DSound || !position) return;
    double x, y, z;
    SoundServiceAxes(position, &x, &y, &z);
    m3DSound->SetPosition(x, y, z);
}

void cSound::SetVelocity(const sVector* velocity) {
    Make3D();
    if (!m3DSound || !velocity) return;
    double x, y, z;
    SoundServiceAxes(velocity, &x, &y, &z);
    m3DSound->SetVelocity(x, y, z);
}

void cSound::SetOrientation(const sAspect* orientation) {
    Make3D();
    if (!m3DSound || !orientation) return;
    m3DSound->SetOrientation(orientation->pitch * kRadiansPerAu, orientation->roll * kRadiansPerAu,
                             -orientation->heading * kRadiansPerAu);
}

void cSound::SetVolume(double volume) {
    Make3D();
    if (m3DSound) m3DSound->SetVolume(volume);
}
