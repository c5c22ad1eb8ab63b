#pragma once
// The aircraft choice's images in the front end's folder, drawn in the front end's shared look
// at the sizes its screens load them: the selection panel with its "more" strip, the aircraft
// tab's background, and the loadout rows' "on", "off" and "disabled" looks, each with its
// caption. The panel's list and caption wells and the rows are light, since the front end
// writes black text on them.
#include <string>
#include <vector>

#include "Tools/DataKit/FrontEndImages.h"

inline constexpr sFrontEndImage kAircraftSelectPanel = {"AircraftSelectPanel.pcx", 204, 100};
inline constexpr sFrontEndImage kMoreAircraftStrip = {"TbAcMoreAircraft.pcx", 98, 9};
inline constexpr sFrontEndImage kAircraftTabBackground = {"Tbplanes.pcx", 554, 257};
inline constexpr int32_t kLoadoutRowWidth = 146;
inline constexpr int32_t kLoadoutRowHeight = 12;

// Every image above (the 36 loadout row looks included); false with a reason when
// DejaVuSans.ttf or DejaVuSans-Bold.ttf in `fontFolder` cannot be rasterised.
bool AircraftChoiceImages(const std::string& fontFolder, std::vector<sNamedImage>* images,
                          std::string* error);
