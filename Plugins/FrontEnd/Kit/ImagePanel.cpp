/*
 * On creation, adds the member label to the panel's children.
 */
#include "Plugins/FrontEnd/Kit/ImagePanel.h"

bool cImagePanel::OnCreate() {
    const bool result = cPanel::OnCreate();
    AddChild(&mLabel);
    return result;
}
