/*
 * Passes each call on the aircraft interface to the aircraft that owns this object, which keeps no
 * state or reference count of its own.
 */
#include "Plugins/UnitPlane/AircraftFace.h"

#include "Plugins/UnitPlane/AircraftOccupant.h"

cIOccupant* cAircraftFace::Owner() {
    return mOwner;
}
int32_t cAircraftFace::QueryInterface(const GUID& id, void** out) {
    return mOwner->QueryInterface(id, out);
}
uint32_t cAircraftFace::AddRef() {
    return mOwner->AddRef();
}
// The count is the aircraft's. Dropping the last reference can end the aircraft and this object
// with it, so nothing here may be touched after the call.
uint32_t cAircraftFace::Release() {
    return mOwner->Release();
}
GUID cAircraftFace::GetGUID() {
    return mOwner->GetGUID();
}
float cAircraftFace::GetVersion() {
    return mOwner->GetVersion();
}
bool cAircraftFace::WinProc(uint32_t message, uint32_t value, void* pointer) {
    return mOwner->WinProc(message, value, pointer);
}
cIFlightModel* cAircraftFace::GetFlightModel() {
    return mOwner->GetFlightModel();
}
void cAircraftFace::SetFlightModel(cIFlightModel* model) {
    mOwner->SetFlightModel(model);
}
cAIController* cAircraftFace::GetAIController() {
    return mOwner->GetAIController();
}
void cAircraftFace::Eject() {
    mOwner->Eject();
}
void cAircraftFace::ChangeFlightModel(const char* typeName) {
    mOwner->ChangeFlightModel(typeName);
}
