// What the data kit gives the aircraft choice: every flyable type's loadout files, named as the
// front end's choice tables name them, and its menu picture; and the panel, tab and row images
// at the sizes the screens load them, with captions on them.
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Tools/DataKit/AircraftChoiceImages.h"
#include "Tools/DataKit/AircraftLoadouts.h"
#include "Tools/DataKit/CraftShapes.h"

namespace {

const std::string kFontDir = VANTOREL_FONT_DIR;

// The type file's values of one key, in order.
std::vector<std::string> Values(const std::string& text, const std::string& key) {
    std::vector<std::string> values;
    size_t at = 0;
    while ((at = text.find("\n" + key, at)) != std::string::npos) {
        at += 1 + key.size();
        values.push_back(text.substr(at, text.find_first_of("\r\n", at) - at));
    }
    return values;
}

TEST(AircraftChoiceDataTest, EveryFlyableTypeOffersNamedChoicesAndStartsOnItsDefaults) {
    const std::map<std::string, std::string> kFamilies = {{"GUNS.LO", "GUN"},
                                                          {"BOMBS.LO", "BOMB"},
                                                          {"TORPEDOS.LO", "TORPEDO"},
                                                          {"ROCKETS.LO", "ROCKET"}};
    for (const sAircraftTypeFiles& type : DefaultAircraftTypes()) {
        SCOPED_TRACE(type.typeName);
        const std::string occ = "\n" + type.occ.Contents();
        EXPECT_EQ(Values(occ, "TYPE: ").back(), "PLAYER");
        std::map<std::string, std::string> files;  // name -> contents
        for (const auto& [name, lines] : type.loadouts) files[name] = lines.Contents();
        // The aircraft reads the four current loadouts, in its weapon groups' order.
        EXPECT_EQ(Values(occ, "LOADOUT: "),
                  (std::vector<std::string>{"GUNS.LO", "BOMBS.LO", "TORPEDOS.LO", "ROCKETS.LO"}));
        for (const std::string& file : Values(occ, "AVAILABLE LOADOUT: ")) {
            ASSERT_TRUE(files.count(file)) << file;
            EXPECT_EQ(files[file].rfind("NAME: " + file + "\r\n", 0), 0u) << file;
        }
        const std::vector<std::string> defaults = Values(occ, "DEFAULT LOADOUT: ");
        ASSERT_EQ(defaults.size(), 4u);
        for (const auto& [current, family] : kFamilies) {
            int matched = 0;
            for (const std::string& file : defaults)
                matched += file.rfind(family, 0) == 0 && files[current] == files[file];
            EXPECT_EQ(matched, 1) << current;
        }
        // A loadout can always be written: each family but the guns offers carrying nothing.
        for (const char* none : {"BOMBNONE.LO", "TORPEDONONE.LO", "ROCKETNONE.LO"})
            EXPECT_TRUE(files.count(none)) << none;
        // Its picture is in its folder and named by its type file.
        const std::vector<std::string> picture = Values(occ, "MENUANIMATION: ");
        ASSERT_EQ(picture.size(), 1u);
        bool written = false;
        for (const auto& [name, bytes] : type.partFiles) written |= name == picture[0];
        EXPECT_TRUE(written);
    }
}

// Each type's picture is drawn from its own body: it fills the rows the front end shows, over
// a plain sky, and no two types share a picture.
TEST(AircraftChoiceDataTest, EachTypesMenuPictureDrawsItsOwnShapeInTheShownRows) {
    std::map<std::string, sPcxImage> pictures;
    for (const sAircraftTypeFiles& type : DefaultAircraftTypes())
        pictures[type.typeName] = MenuPicture(AircraftBodyShape(type.typeName));
    ASSERT_EQ(pictures.size(), 3u);
    const sPcxImage empty = MenuPicture(sShapeKit{});
    for (const auto& [name, image] : pictures) {
        SCOPED_TRACE(name);
        ASSERT_EQ(image.width, kMenuPictureSide);
        ASSERT_EQ(image.height, kMenuPictureSide);
        int drawn = 0, outside = 0;
        for (int32_t y = 0; y < image.height; ++y) {
            for (int32_t x = 0; x < image.width; ++x) {
                const size_t at = (size_t(y) * size_t(image.width) + size_t(x)) * 3;
                const bool differs = image.pixels[at] != empty.pixels[at] ||
                                     image.pixels[at + 1] != empty.pixels[at + 1] ||
                                     image.pixels[at + 2] != empty.pixels[at + 2];
                drawn += differs;
                outside += differs && (y < 6 || y >= 89);
            }
        }
        EXPECT_GT(drawn, 96 * 83 / 10);
        EXPECT_EQ(outside, 0);
    }
    EXPECT_NE(pictures["P51D"].pixels, pictures["ZELT"].pixels);
    EXPECT_NE(pictures["P51D"].pixels, pictures["VB7"].pixels);
    EXPECT_NE(pictures["ZELT"].pixels, pictures["VB7"].pixels);
    // The file each type names is that picture.
    for (const sAircraftTypeFiles& type : DefaultAircraftTypes()) {
        for (const auto& [file, bytes] : type.partFiles) {
            if (file == type.typeName + "MENU.PCX")
                EXPECT_EQ(bytes, PcxBytes(pictures[type.typeName])) << file;
        }
    }
}

TEST(AircraftChoiceDataTest, ThePanelTabAndRowImagesHaveTheirSizesAndCaptions) {
    std::vector<sNamedImage> images;
    std::string error;
    ASSERT_TRUE(AircraftChoiceImages(kFontDir, &images, &error)) << error;
    std::map<std::string, const sPcxImage*> byName;
    for (const sNamedImage& named : images) byName[named.name] = &named.image;
    ASSERT_EQ(byName.size(), images.size());
    ASSERT_EQ(images.size(), 3u + 36u);
    const std::map<std::string, std::pair<int32_t, int32_t>> kSizes = {
        {"AircraftSelectPanel.pcx", {204, 100}},
        {"TbAcMoreAircraft.pcx", {98, 9}},
        {"Tbplanes.pcx", {554, 257}},
        {"TbAcGunIncOn.PCX", {146, 12}},
        {"TbAcRocketDisabled.PCX", {146, 12}}};
    for (const auto& [name, size] : kSizes) {
        ASSERT_TRUE(byName.count(name)) << name;
        EXPECT_EQ(byName[name]->width, size.first) << name;
        EXPECT_EQ(byName[name]->height, size.second) << name;
        EXPECT_EQ(PcxBytes(*byName[name]).empty(), false) << name;
    }
    // The three looks of a row differ, and each carries its caption: pixels far from its face.
    std::set<std::vector<uint8_t>> looks;
    for (const char* look : {"On.PCX", "Off.PCX", "Disabled.PCX"}) {
        const sPcxImage& row = *byName[std::string("TbAcGunAP") + look];
        looks.insert(row.pixels);
        const uint8_t* face = &row.pixels[(size_t(6) * 146 + 140) * 3];
        int ink = 0;
        for (size_t at = 0; at < row.pixels.size(); at += 3)
            ink += std::abs(int(row.pixels[at]) - int(face[0])) > 40;
        EXPECT_GT(ink, 40) << look;
    }
    EXPECT_EQ(looks.size(), 3u);
}

}  // namespace
