// The in-flight screens' generated images: each at the size its screen loads it, and the
// captions painted where the flight map places its buttons.
#include <cstring>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataKit/FlightImages.h"

namespace {

const std::string kFontDir = VANTOREL_FONT_DIR;

struct sSize {
    int32_t w, h;
    bool operator==(const sSize&) const = default;
};

uint16_t Le16(const std::string& bytes, size_t at) {
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// The picture's size as its file header gives it; zero for a file too short to have one.
sSize FileSize(const std::string& name, const std::string& bytes) {
    if (bytes.size() < 18) return {0, 0};
    if (name.ends_with(".tga")) return {Le16(bytes, 12), Le16(bytes, 14)};
    return {Le16(bytes, 8) - Le16(bytes, 4) + 1, Le16(bytes, 10) - Le16(bytes, 6) + 1};
}

class FlightImagesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::vector<sNamedImage> images;
        std::string error;
        ASSERT_TRUE(DrawFlightImages(kFontDir, &images, &error)) << error;
        for (const sNamedImage& image : images) sImages[image.name] = NamedImageFile(image);
    }
    static inline std::map<std::string, std::string> sImages;
};

TEST_F(FlightImagesTest, EveryImageHasTheSizeItsScreenLoadsItAt) {
    std::map<std::string, sSize> sizes = {
        {"FlyMapPanel.pcx", {640, 480}},
        {"FlyMapPanelRoster.pcx", {114, 395}},
        {"FlyMapPanelRosterButton.pcx", {54, 38}},
        {"FlyMapSwitchPanel.pcx", {168, 48}},
        {"FlyMapSwitchFirst.tga", {60, 32}},
        {"FlyMapSwitchCenter.tga", {60, 32}},
        {"FlyMapSwitchLast.tga", {60, 32}},
        {"kneeboard.pcx", {640, 480}},
        {"FlyRearmDialogTitle.pcx", {554, 56}},
        {"FlyRearmDialogButtonOn.pcx", {158, 19}},
        {"FlyRearmDialogButtonOff.pcx", {158, 19}},
        {"FlyRearmDialogButtonDisabled.pcx", {158, 19}},
        {"white.pcx", {2, 12}},
    };
    for (const char* button : {"Minus", "Plus", "Left", "Right", "Up", "Down"})
        sizes[std::string("Map") + button + "ButtonOn.pcx"] = {32, 20};
    for (const char* order :
         {"Escort", "Bomb", "Torpedo", "Strafe", "Intercept", "Patrol", "Cap", "Kamikazi"}) {
        for (const char* state : {"On", "Off", "Disabled"})
            sizes[std::string("FlyMapPilotOrder") + order + state + ".PCX"] = {46, 45};
    }
    EXPECT_EQ(sImages.size(), sizes.size());
    for (const auto& [name, size] : sizes) {
        SCOPED_TRACE(name);
        ASSERT_EQ(sImages.count(name), 1u);
        EXPECT_EQ(FileSize(name, sImages[name]), size);
    }
    sPcxImage card;
    std::string error;
    ASSERT_TRUE(DrawStatusCard(kFontDir, "P51D", &card, &error)) << error;
    EXPECT_EQ(sSize(card.width, card.height), sSize(kStatusCardW, kStatusCardH));
    EXPECT_FALSE(PcxBytes(card).empty());
}

// The order buttons differ by state, so a selected, a normal and a disabled order can be told
// apart; and each order's mark differs from the others'.
TEST_F(FlightImagesTest, TheOrderButtonsDifferByStateAndByOrder) {
    for (const char* order : {"Escort", "Kamikazi"}) {
        const std::string stem = std::string("FlyMapPilotOrder") + order;
        EXPECT_NE(sImages[stem + "On.PCX"], sImages[stem + "Off.PCX"]) << order;
        EXPECT_NE(sImages[stem + "Off.PCX"], sImages[stem + "Disabled.PCX"]) << order;
    }
    EXPECT_NE(sImages["FlyMapPilotOrderEscortOff.PCX"], sImages["FlyMapPilotOrderBombOff.PCX"]);
}

// The page switch's levers are sprites over the switch panel: clear round the lever, opaque on
// it, and thrown differently in each picture.
TEST_F(FlightImagesTest, TheLeversAreOpaqueOnClearGround) {
    std::set<std::string> pictures;
    for (const char* lever : {"First", "Center", "Last"}) {
        const std::string& file = sImages[std::string("FlyMapSwitch") + lever + ".tga"];
        ASSERT_EQ(file.size(), 18u + 60u * 32u * 4u) << lever;
        int32_t clear = 0, opaque = 0;
        for (size_t at = 18 + 3; at < file.size(); at += 4) {
            clear += uint8_t(file[at]) == 0;
            opaque += uint8_t(file[at]) == 255;
        }
        EXPECT_GT(clear, 60 * 32 / 2) << lever;
        EXPECT_GT(opaque, 200) << lever;
        pictures.insert(file);
    }
    EXPECT_EQ(pictures.size(), 3u);
}

}  // namespace
