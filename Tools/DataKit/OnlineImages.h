#pragma once
// The images of the online game's screens, drawn from our own numbers at the sizes the screens
// load them: the briefing with its tabs, buttons and map-page looks, the chat area, the
// debriefing with its score list and buttons, the medal certificate with its buttons, and the
// pictures of the 27 awards (each its own ribbon colours and shape, from our table) and of the
// seven nations' seals and signatures.
#include <cstdint>
#include <string>
#include <vector>

struct sOnlineImage {
    std::string name;  // ".tga" files are 32-bit TARGA, the others 24-bit PCX
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> argb;  // rows from the top
};

// Every image; false with a reason when DejaVuSans.ttf or DejaVuSans-Bold.ttf in `fontFolder`
// cannot be rasterised.
bool DrawOnlineImages(const std::string& fontFolder, std::vector<sOnlineImage>* images,
                      std::string* error);
// The file of the image, in the format its name asks for.
std::string OnlineImageFile(const sOnlineImage& image);
