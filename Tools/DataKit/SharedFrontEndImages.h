#pragma once
// Front-end pictures that belong to no one screen, in the shared look: the two loading screens
// shown in turn while the host loads (working folder "Loading Screens"), the briefing's still
// picture, and each nation's seal and signature for the certificates.
#include <string>
#include <vector>

#include "Tools/DataKit/FrontEndImages.h"

// The nations, in the medal table's order, by the stem of their file names.
inline constexpr const char* kNationStems[] = {"US",      "Britain", "Russia", "Blue",
                                               "Germany", "Japan",   "Red"};
inline constexpr int32_t kSealW = 58, kSealH = 44;
inline constexpr int32_t kSignatureW = 104, kSignatureH = 26;

// "LoadScreen.pcx" and "Fn2Load.pcx", 640 x 480; false with a reason when a font fails.
bool DrawLoadingScreens(const std::string& fontFolder, std::vector<sNamedImage>* images,
                        std::string* error);
// "brief1.pcx" (320 x 240) and the seals and signatures of every nation; false with a reason
// when a font fails.
bool DrawSharedFrontEndImages(const std::string& fontFolder, std::vector<sNamedImage>* images,
                              std::string* error);
