#pragma once
// The images of the in-flight screens, drawn in the front end's shared look at the sizes the
// screens load them: the flight map panel with its roster strip, roster row and the 24 order
// buttons, the map buttons, the page switch and its three lever pictures, the kneeboard, the
// rearm dialog's title and button, the chat caret's light half, and a status card for each
// flyable type.
#include <string>
#include <vector>

#include "Tools/DataKit/FrontEndImages.h"

// The front end's in-flight images; false with a reason when DejaVuSans.ttf or
// DejaVuSans-Bold.ttf in `fontFolder` cannot be rasterised.
bool DrawFlightImages(const std::string& fontFolder, std::vector<sNamedImage>* images,
                      std::string* error);

inline constexpr const char* kStatusCardFile = "status.pcx";
inline constexpr int32_t kStatusCardW = 304;
inline constexpr int32_t kStatusCardH = 253;
// The kneeboard's status card of one flyable type, with its name as the title.
bool DrawStatusCard(const std::string& fontFolder, const std::string& typeName, sPcxImage* image,
                    std::string* error);
