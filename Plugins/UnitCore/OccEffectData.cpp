/*
 * Starts, stops and switches one effect, with mHandle as the record of what was started: 0 means
 * there is nothing to stop. StartEffect and StopEffect both reach the effects service through
 * Service, which keeps the answer in mService. SetActive(true) only permits a start; the caller
 * must still call StartEffect.
 */
#include "Include/PluginAnswer.h"
#include "Plugins/UnitCore/OccEffectData.h"

#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"

cOccEffectData::cOccEffectData(cISimHost* host) : mHost(host) {}

cOccEffectData::~cOccEffectData() {
    StopEffect();
}

cIEffectsService* cOccEffectData::Service() {
    // A failed lookup leaves mService null, so the next call asks again.
    if (!mService) mService = AnswerOf<cIEffectsService>(mHost, IID_EffectsService);
    return mService;
}

tEffectHandle cOccEffectData::StartEffect() {
    if (!mActive) return 0;
    cIEffectsService* service = Service();
    if (!service || !mOccupant) return mHandle;
    // A running effect is stopped first: once its handle is replaced nothing could stop it.
    if (mHandle) service->StopEffect(mHandle);
    if (mAttached) {
        mHandle = service->StartEffect(mEffectName, &mOffset, mOccupant);
    } else {
        const sVector* at = mOccupant->GetLastSeenPosition();
        // The offset is added along the world's axes, without the occupant's turn.
        sVector position = {at->x + mOffset.x, at->y + mOffset.y, at->z + mOffset.z};
        mHandle = service->StartEffect(mEffectName, &position, nullptr);
    }
    return mHandle;
}

void cOccEffectData::StopEffect() {
    if (!mHandle) return;
    if (cIEffectsService* service = Service()) service->StopEffect(mHandle);
    mHandle = 0;
}

void cOccEffectData::SetActive(bool on) {
    if (bool(mActive) == on) return;
    mActive = on ? 1 : 0;
    if (!on) StopEffect();
}
