#pragma once
// The images of the online game's screens, drawn in the front end's shared look at the sizes the
// screens load them: the briefing with its tabs, buttons and map-page looks, the chat area, the
// debriefing with its score list and buttons, the medal certificate with its buttons, and the
// pictures of the 27 awards (each its own ribbon colours and shape, from our table).
#include <string>
#include <vector>

#include "Tools/DataKit/FrontEndImages.h"

// Every image; false with a reason when DejaVuSans.ttf or DejaVuSans-Bold.ttf in `fontFolder`
// cannot be rasterised.
bool DrawOnlineImages(const std::string& fontFolder, std::vector<sNamedImage>* images,
                      std::string* error);
