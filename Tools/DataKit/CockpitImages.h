#pragma once
// The cockpit overlay's images, drawn from our own numbers at the sizes the overlay loads
// them: the status bar's background with dark windows where its counters and indicators sit,
// the roller strip (digits 0..9 in 8 x 10 cells at (8 d, 8); below row 20 the indicator
// strips: a flap scale at column 11, gear up and down at column 51, a plain lamp at column 94)
// and the target image.
#include <string>

#include "Tools/DataKit/ImageWriters.h"

sPcxImage CockpitTopBar();       // 640 x 21, 24-bit
sPcxImage CockpitRollers();      // 132 x 96, 24-bit
std::string CockpitTargetTga();  // 32 x 32, 32-bit with alpha

// Writes "topbar.pcx", "rollers.pcx" and "Target2.TGA" into the folder; false when one fails.
bool SaveCockpitImages(const std::string& folder);
