#include "Plugins/FrontEnd/Desktop/PageController.h"

#include "Plugins/FrontEnd/Solo/SoloController.h"

std::unique_ptr<cPageController> MakeSoloController() {
    return std::make_unique<cSoloController>();
}

// The desktop runs without online pages until they are built in; a network game then stays on
// its splash.
std::unique_ptr<cPageController> MakeOnlineController() {
    return nullptr;
}
