#include "Plugins/UnitCore/OccEffectData.h"

cOccEffectData::cOccEffectData(cISimHost* host) : mHost(host) {}

cOccEffectData::~cOccEffectData() {
    if (mHandle && mService) mService->StopEffect(mHandle);
    mHandle = 0;
}
