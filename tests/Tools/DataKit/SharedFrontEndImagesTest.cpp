// The front end's pictures of no one screen: each at the size it is loaded at, the loading
// screens two different pictures, and every nation's seal and signature its own.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/DataKit/SharedFrontEndImages.h"

namespace {

// Draws the loading screens and the shared pictures, joins them in a map by file name and holds
// that map against a table of expected names and sizes, so a missing picture, a surplus one and a
// repeated one all fail. A second test passes a font folder that is not there and expects a
// refusal with a message and no images.
std::map<std::string, sPcxImage> ByName(const std::vector<sNamedImage>& images) {
    std::map<std::string, sPcxImage> byName;
    for (const sNamedImage& image : images) byName[image.name] = image.image;
    return byName;
}

TEST(SharedFrontEndImagesTest, EachPictureHasItsSizeAndNoTwoAreAlike) {
    std::vector<sNamedImage> loading, shared;
    std::string error;
    ASSERT_TRUE(DrawLoadingScreens(VANTOREL_FONT_DIR, &loading, &error)) << error;
    ASSERT_TRUE(DrawSharedFrontEndImages(VANTOREL_FONT_DIR, &shared, &error)) << error;
    auto images = ByName(loading);
    // merge leaves a name that is already present where it was, so a picture drawn by both calls
    // would count once.
    images.merge(ByName(shared));

    std::map<std::string, std::pair<int32_t, int32_t>> sizes = {
        {"LoadScreen.pcx", {640, 480}}, {"Fn2Load.pcx", {640, 480}}, {"brief1.pcx", {320, 240}}};
    for (const char* stem : kNationStems) {
        sizes[std::string("MedalSeal") + stem + ".pcx"] = {kSealW, kSealH};
        sizes[std::string("MedalSig") + stem + ".pcx"] = {kSignatureW, kSignatureH};
    }
    // Holds raw pixels, so two files with different names but the same picture are caught.
    std::set<std::vector<uint8_t>> seen;
    for (const auto& [name, size] : sizes) {
        SCOPED_TRACE(name);
        const auto found = images.find(name);
        ASSERT_NE(found, images.end());
        EXPECT_EQ(found->second.width, size.first);
        EXPECT_EQ(found->second.height, size.second);
        EXPECT_FALSE(PcxBytes(found->second).empty());
        EXPECT_TRUE(seen.insert(found->second.pixels).second) << "the same as another picture";
    }
    // All listed names were found above, so equal counts mean that nothing unlisted was drawn.
    EXPECT_EQ(images.size(), sizes.size());
}

TEST(SharedFrontEndImagesTest, AMissingFontIsReportedNotDrawnBlank) {
    std::vector<sNamedImage> images;
    std::string error;
    EXPECT_FALSE(DrawLoadingScreens("/nonexistent", &images, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(images.empty());
}

}  // namespace
