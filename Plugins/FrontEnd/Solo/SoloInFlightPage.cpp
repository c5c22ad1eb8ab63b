#include "Plugins/FrontEnd/Solo/SoloInFlightPage.h"

#include "Plugins/FrontEnd/Kit/PageHelpers.h"

cSoloInFlightPage::~cSoloInFlightPage() {
    // Out of the maps before the overlay goes; the flying screen's own end follows.
    if (mChat) RemoveSubPanel(mChat.get());
}

bool cSoloInFlightPage::OnCreate() {
    mChat = std::make_unique<cFlightChatOverlay>();
    const bool result = cFlyScreen::OnCreate();
    PlaceChild(mChat.get(), 0, 0, kPageW, kPageH);
    SetChatOverlay(mChat.get());
    return AddSubPanel(mChat.get()) && result;
}

bool cSoloInFlightPage::OnDestroy() {
    SetChatOverlay(nullptr);
    cFlyScreen::OnDestroy();
    mChat.reset();
    return true;
}
