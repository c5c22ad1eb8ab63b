/*
 * Passes calls on the ship interface to the ship that owns this object. Reference counts are the
 * ship's too, so holding the face holds the ship, and mOwner must not be null.
 */
#include "Plugins/UnitShip/ShipFace.h"

#include "Plugins/UnitShip/ShipOccupant.h"

cIOccupant* cShipFace::Owner() {
    return mOwner;
}
int32_t cShipFace::QueryInterface(const GUID& id, void** out) {
    return mOwner->QueryInterface(id, out);
}
uint32_t cShipFace::AddRef() {
    return mOwner->AddRef();
}
uint32_t cShipFace::Release() {
    return mOwner->Release();
}
GUID cShipFace::GetGUID() {
    return mOwner->GetGUID();
}
float cShipFace::GetVersion() {
    return mOwner->GetVersion();
}
bool cShipFace::WinProc(uint32_t message, uint32_t value, void* pointer) {
    return mOwner->WinProc(message, value, pointer);
}
cBoatController* cShipFace::GetAIController() {
    return mOwner->GetAIController();
}
