#include "Plugins/UnitCore/Sound.h"

#include "Include/DataFileLines.h"
#include "Include/cISimHost.h"
#include "Include/cISoundService.h"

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
        CopyFrom(other);
    }
    return *this;
}

cSound::~cSound() {
    StopPlaying();
}

void cSound::CopyFrom(const cSound& other) {
    mWave = other.mWave;
    mInstance = other.mInstance;
    m3DSound = nullptr;
    mHost = other.mHost;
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
