/*
 * Ties the two factory functions to the concrete controllers, so the desktop needs to know only
 * their common interface.
 */
#include "Plugins/FrontEnd/Desktop/PageController.h"

#include "Plugins/FrontEnd/Online/OnlineController.h"
#include "Plugins/FrontEnd/Solo/SoloController.h"

std::unique_ptr<cPageController> MakeSoloController() {
    return std::make_unique<cSoloController>();
}

std::unique_ptr<cPageController> MakeOnlineController() {
    return std::make_unique<cOnlineController>();
}
