#pragma once
// The images of the solo front end's pages, drawn from our own numbers at the sizes the pages
// load them: the main menu and its list strip, the four setup pages and their menu strip, the
// briefing panel, the debriefing, the exit confirmation, the four training results, the three
// start splashes and the briefing map's six pressed buttons. The pages' buttons have no looks
// of their own, so their frames and captions are painted here, where the pages place them.
#include <string>
#include <vector>

#include "Tools/DataKit/FrontEndImages.h"

using sSoloImage = sNamedImage;

// Every solo image; false with a reason when DejaVuSans.ttf or DejaVuSans-Bold.ttf in
// `fontFolder` cannot be rasterised.
bool DrawSoloImages(const std::string& fontFolder, std::vector<sSoloImage>* images,
                    std::string* error);
