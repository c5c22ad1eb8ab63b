#include "Plugins/FrontEnd/Desktop/PageController.h"

// The desktop runs without pages until the screens are built in; it then stays on its splash.
std::unique_ptr<cPageController> MakeSoloController() {
    return nullptr;
}

std::unique_ptr<cPageController> MakeOnlineController() {
    return nullptr;
}
