// The online screens' generated images: each at the size its screen loads it and written in
// the format its name asks for; the captions painted on the buttons the screens give no text;
// and every award and nation with a picture of its own.
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataKit/OnlineImages.h"

namespace {

// Draws the online images once for the whole suite and checks them by file name. The fixture keeps
// the drawn set in a static map, and the tests read it through a lookup that reports a missing
// name, so they depend on the drawing step but not on one another's order. One test compares pixel
// sizes and encodes the pictures to look at header bytes, one counts light pixels as a sign of
// painted captions, and one compares the award pictures pixel for pixel.
const std::string kFontDir = VANTOREL_FONT_DIR;

const char* const kAwardStems[27] = {
    "Aviator", "Kursk",   "Midway",     "Britain", "Flying",        "Ace",         "Marksman",
    "Air",     "Trainer", "Leadership", "Beta",    "Honor",         "Development", "2ndLt",
    "1stLt",   "Capt",    "Maj",        "LtCol",   "Col",           "BrigGen",     "LtGen",
    "MajGen",  "Gen",     "Bronze",     "Silver",  "Distinguished", "CombatReady"};

class OnlineImagesTest : public ::testing::Test {
  protected:
    // ASSERT_TRUE returns from this function when drawing fails, so the map then stays empty and a
    // lookup by name reports the absence.
    static void SetUpTestSuite() {
        std::vector<sOnlineImage> images;
        std::string error;
        ASSERT_TRUE(DrawOnlineImages(kFontDir, &images, &error)) << error;
        for (sOnlineImage& image : images) {
            // This must be asked before the assignment below, which would silently replace an
            // earlier picture of the same name.
            EXPECT_EQ(sImages.count(image.name), 0u) << "drawn twice: " << image.name;
            // std::move is only a cast here: the name is still intact when it is used as the key,
            // and the contents move in the assignment that follows.
            sImages[image.name] = std::move(image);
        }
    }
    // A missing name fails the test without ending it: the caller gets a shared empty image and
    // goes on to its other names. Using find rather than [] keeps the lookup from adding entries.
    static const sOnlineImage& Image(const std::string& name) {
        static const sOnlineImage kNone;
        const auto found = sImages.find(name);
        EXPECT_NE(found, sImages.end()) << name;
        return found == sImages.end() ? kNone : found->second;
    }
    // Pixels clearly lighter than the faces (caption ink).
    static int32_t Pale(const sOnlineImage& image) {
        int32_t n = 0;
        // A pixel counts only if red, green and blue are all above 180; alpha is ignored. So
        // 0xFFC8C8C8 (200 in each) counts, while 0xFFFFFF00 does not, its blue being 0.
        for (uint32_t c : image.argb)
            n += (c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) > 180 && (c & 0xFF) > 180;
        return n;
    }
    static inline std::map<std::string, sOnlineImage> sImages;
};

}  // namespace

TEST_F(OnlineImagesTest, EveryImageHasTheSizeItsScreenLoadsItAtAndItsFormat) {
    // The names are keys compared with regard to case, so .pcx and .PCX have to be spelled just as
    // the drawing code spells them. The map is not const because the loops below add the families
    // of names built from a stem and a state.
    std::map<std::string, std::pair<int32_t, int32_t>> sizes = {
        {"TENBrief.pcx", {640, 480}},         {"endsplashscreen.pcx", {640, 480}},
        {"flag-japan.pcx", {60, 32}},         {"TENBriefPilotStatusOn.PCX", {116, 17}},
        {"Tbpilots.pcx", {554, 257}},         {"TbFreeForAllPilots.pcx", {554, 257}},
        {"Tbtasks.pcx", {554, 257}},          {"TbPilotReady.pcx", {34, 17}},
        {"TBMapPilotPanel.pcx", {188, 273}},  {"TBMapPilotRosterPanel.pcx", {68, 46}},
        {"TENChat.pcx", {436, 101}},          {"TENBriefRadioChannelOn.PCX", {48, 64}},
        {"TENFinalDebrief.pcx", {640, 480}},  {"TENFinalDebriefPilot.pcx", {554, 257}},
        {"MedalCertificate.pcx", {424, 271}},
    };
    for (const char* state : {"On", "Off", "Disabled"}) {
        sizes[std::string("TbMsGotoMap") + state + ".PCX"] = {129, 17};
        sizes[std::string("TbMapPilotOrder") + state + ".PCX"] = {80, 19};
        sizes[std::string("TdButton") + state + ".pcx"] = {116, 19};
        sizes[std::string("MedalCertificateButton") + state + ".pcx"] = {158, 15};
    }
    for (const char* lever : {"First", "Center", "Last"})
        sizes[std::string("TbMapSwitch") + lever + ".tga"] = {48, 64};
    for (const char* stem : kAwardStems) {
        sizes[std::string("MedalLarge") + stem + ".pcx"] = {152, 271};
        sizes[std::string("MedalMedium") + stem + ".pcx"] = {120, 58};
    }
    for (const auto& [name, size] : sizes) {
        const sOnlineImage& image = Image(name);
        EXPECT_EQ(image.width, size.first) << name;
        EXPECT_EQ(image.height, size.second) << name;
        const std::string file = OnlineImageFile(image);
        ASSERT_GT(file.size(), 16u) << name;
        // Upper-case .PCX names also take the other branch, since only a lower-case .tga is
        // treated as a Targa file.
        if (name.substr(name.size() - 4) == ".tga") {
            EXPECT_EQ(uint8_t(file[2]), 2) << name;  // uncompressed true colour
            // Byte 16 of a Targa header is the bits per pixel: 32 leaves room for an alpha
            // channel.
            EXPECT_EQ(uint8_t(file[16]), 32) << name;
        } else {
            EXPECT_EQ(uint8_t(file[0]), 10) << name;  // PCX
            EXPECT_EQ(uint8_t(file[65]), 3) << name;  // three planes
        }
    }
}

TEST_F(OnlineImagesTest, ButtonsWithoutTextOfTheirOwnCarryTheirCaptions) {
    for (const char* name : {"TbMsGotoMapOff.PCX", "TbMsGotoMapOn.PCX", "TENBriefPilotStatusOn.PCX",
                             "TENBriefRadioChannelOn.PCX", "TbPilotReady.pcx", "TENChat.pcx"})
        EXPECT_GT(Pale(Image(name)), 20) << name;
}

TEST_F(OnlineImagesTest, EveryAwardLooksItsOwn) {
    for (const char* size : {"MedalLarge", "MedalMedium"}) {
        // The set is new for each size, so large medals are compared with large ones and medium
        // with medium. An insert that finds equal pixels already there returns false in second,
        // which names the later of the two awards.
        std::set<std::vector<uint32_t>> seen;
        for (const char* stem : kAwardStems)
            EXPECT_TRUE(seen.insert(Image(std::string(size) + stem + ".pcx").argb).second)
                << size << stem;
    }
}
