// The default data set against what the front end and the window manager load: every file their
// screens' tables name is in the run tree, is read by the engine's loaders, and is at least the
// size its screen asks for; every font id the front end draws with resolves in its font list;
// and the texts the screens' tables name are in the string table. The front end's files come
// from its one list of tables, and every table its sources declare is on that list.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Audio.h"
#include "Platform/Paths.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/DataFiles.h"
#include "Plugins/FrontEnd/Model/MedalTable.h"
#include "Plugins/FrontEnd/Solo/SoloInFlightPage.h"
#include "Plugins/FrontEnd/Solo/SoloPages.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/PaneKit/WindowManager.h"
#include "tests/Source/Graph/ImageFixture.h"
#include "tests/Plugins/FrontEnd/StringTableTest.h"
#include "tests/support/FrontEndKit.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRunTree = VANTOREL_GAME_DIR;
// Where a module's own files are ("" in its tables); other folders are below the run tree.
const fs::path kFrontEndFolder = kRunTree / "Plugins/FrontEnd";
const fs::path kPaneKitFolder = kRunTree / "System";

struct sManifestFile {
    fs::path folder;  // the folder the module opens
    std::string name;
    int32_t width, height;  // 0 x 0: any size
};

void AddFiles(std::vector<sManifestFile>* files, const fs::path& module,
              const std::vector<sDataFile>& table) {
    for (const sDataFile& file : table) {
        const fs::path folder = file.folder[0] ? kRunTree / file.folder : module;
        files->push_back({folder, file.name, file.width, file.height});
    }
}

// The folders of the aircraft types in the run tree: each holds its type file.
std::vector<fs::path> AircraftTypeFolders() {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(kRunTree / "Plugins" / "UnitPlane")) {
        const fs::path folder = entry.path();
        if (entry.is_directory() && fs::exists(folder / (folder.filename().string() + ".OCC")))
            folders.push_back(folder);
    }
    return folders;
}

// Every file the front end loads by a fixed name: its list of tables, those read from the
// player's aircraft type in every type's folder.
std::vector<sManifestFile> FrontEndFiles() {
    std::vector<sManifestFile> files;
    const std::vector<fs::path> typeFolders = AircraftTypeFolders();
    EXPECT_GE(typeFolders.size(), 3u);
    for (const sDataFileTable& table : FrontEndDataTables()) {
        if (!table.inAircraftTypeFolders) {
            AddFiles(&files, kFrontEndFolder, table.files);
            continue;
        }
        for (const fs::path& folder : typeFolders) AddFiles(&files, folder, table.files);
    }
    return files;
}

// Every file the window manager loads from its folder.
std::vector<sManifestFile> WindowManagerFiles() {
    std::vector<sManifestFile> files;
    AddFiles(&files, kPaneKitFolder,
             {kPlainDefaultImage, kKeyedDefaultImage, {"", kFontListFile, 0, 0}, kPaneCursorFile});
    return files;
}

// The last three letters of a name in upper case: the loaders take a file's type from them.
std::string Ending(const std::string& name) {
    std::string ending = name.size() >= 3 ? name.substr(name.size() - 3) : name;
    for (char& c : ending) c = char(std::toupper(static_cast<unsigned char>(c)));
    return ending;
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

uint16_t U16(const std::string& bytes, size_t at) {
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// The size an image file describes in its header ("PCX" or else TARGA); false when the header
// is cut short.
bool ImageSize(const std::string& name, const std::string& bytes, int32_t* w, int32_t* h) {
    if (Ending(name) == "PCX") {
        if (bytes.size() < 128) return false;
        *w = U16(bytes, 8) - U16(bytes, 4) + 1;
        *h = U16(bytes, 10) - U16(bytes, 6) + 1;
        return true;
    }
    if (bytes.size() < 18) return false;
    *w = U16(bytes, 12);
    *h = U16(bytes, 14);
    return true;
}

// The engine's loaders over the run tree: images through the surface loader at the size their
// screen asks for, sounds through the mixer.
class DataManifestTest : public ImageFixture {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        Install();
        qmix_use_backend(QMIX_BACKEND_TEST);
        sQmix_config config{20, 32, 2, 11, 0, 8, 1, 50};
        mSession = qmix_configure_init(&config, nullptr);
        ASSERT_NE(mSession, nullptr);
    }
    void TearDown() override {
        qmix_close_session(mSession);
        ImageFixture::TearDown();
    }

    // What is wrong with the file; empty when it is there, loads and is big enough.
    std::string Problem(const sManifestFile& file) {
        // The loaders match names without regard to case, as the path layer does.
        const fs::path found = paths_resolve(file.name, file.folder);
        if (found.empty()) return "not in the run tree";
        const std::string bytes = Bytes(found);
        const std::string ending = Ending(file.name);
        if (ending == "WAV") {
            sQmix_wave* wave = qmix_open_wave(mSession, bytes.data(), bytes.size(), QMIX_WAVE_FILE);
            if (!wave) return "refused by the mixer";
            qmix_free_wave(mSession, wave);
            return {};
        }
        if (ending != "PCX" && ending != "TGA") return bytes.empty() ? "empty" : "";
        int32_t w = 0, h = 0;
        if (!ImageSize(file.name, bytes, &w, &h)) return "no image header";
        if (w < file.width || h < file.height) {
            return std::to_string(w) + " x " + std::to_string(h) + ", smaller than " +
                   std::to_string(file.width) + " x " + std::to_string(file.height);
        }
        sFolder* folder = fileio_define_dir(found.parent_path().string().c_str(), nullptr);
        if (!folder) return "no folder";
        // Colour-keyed surfaces for TARGA images, as the front end's sprites and icons are.
        const uint16_t flags = ending == "TGA" ? kSurfKeyed : kSurfOpaque;
        sSurface* surface =
            surf_create_from_file(flags, file.width ? file.width : w, file.height ? file.height : h,
                                  0, 0, 0, folder, found.filename().string().c_str(), 0, 0);
        if (!surface) return "refused by the image loader";
        surf_free_file(surface);
        return {};
    }
    void Check(const std::vector<sManifestFile>& files) {
        for (const sManifestFile& file : files) {
            const std::string problem = Problem(file);
            EXPECT_EQ(problem, "") << (file.folder / file.name).string();
        }
    }

    sQmix_session* mSession = nullptr;
};

TEST_F(DataManifestTest, EveryFileTheFrontEndLoadsIsThereLoadsAndIsBigEnough) {
    Check(FrontEndFiles());
}

TEST_F(DataManifestTest, EveryFileTheWindowManagerLoadsIsThereAndLoads) {
    Check(WindowManagerFiles());
}

// A file that is missing, smaller than its screen's request, or refused by the loaders is found.
TEST_F(DataManifestTest, TheCheckFindsAMissingAShortAndABrokenImage) {
    Write("small.pcx", Bytes(kFrontEndFolder / kQueryButtonFile.name));
    Write("broken.pcx", std::string(200, '\x0A'));
    Write("quiet.wav", "RIFF");
    const struct {
        sManifestFile file;
        const char* why;
    } kCases[] = {
        {{mTemp.Path(), "absent.pcx", 1, 1}, "not in the run tree"},
        {{mTemp.Path(), "small.pcx", 640, 480}, "smaller than"},
        {{mTemp.Path(), "broken.pcx", 1, 1}, "refused by the image loader"},
        {{mTemp.Path(), "quiet.wav", 0, 0}, "refused by the mixer"},
    };
    for (const auto& c : kCases) EXPECT_NE(Problem(c.file).find(c.why), std::string::npos) << c.why;
}

// Every table of file names that the front end's sources declare is on its list, so the
// manifest above checks it; and the list names each table once.
TEST(FrontEndDataTablesTest, EveryTableTheSourcesDeclareIsListed) {
    std::set<std::string> listed;
    for (const sDataFileTable& table : FrontEndDataTables()) {
        EXPECT_TRUE(listed.insert(table.name).second) << table.name << " is listed twice";
        EXPECT_FALSE(table.files.empty()) << table.name;
    }
    const std::regex declaration(R"(constexpr\s+(sDataFile|sDropMenuLook|sRowImages)\s+(k\w+))");
    int declared = 0;
    const fs::path sources = fs::path(VANTOREL_SOURCE_DIR) / "Plugins" / "FrontEnd";
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        const std::string ending = entry.path().extension().string();
        if (ending != ".h" && ending != ".cpp") continue;
        const std::string text = Bytes(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it) {
            ++declared;
            EXPECT_EQ(listed.count((*it)[2].str()), 1u)
                << (*it)[2].str() << " of " << entry.path().filename().string()
                << " is not on the front end's list of data tables";
        }
    }
    EXPECT_GT(declared, 50);
}

}  // namespace

// The front end's fonts and texts over the run tree's font list and the real string table.
namespace {

class FrontEndWordsTest : public StringTableTest {
  protected:
    void TearDown() override {
        cMedalTable::DestroyInstance();
        cFontManager::DestroyInstance();
        StringTableTest::TearDown();
    }

    static bool Shown(int32_t id) {
        cWideText text;
        return cTextModule::Instance()->LoadText(id, &text) && !text.Text().empty();
    }
};

TEST_F(FrontEndWordsTest, EveryFontIdTheScreensDrawWithResolves) {
    ASSERT_TRUE(SetPluginDir(kFrontEndFolder.string().c_str()));
    ASSERT_TRUE(cFontManager::CreateInstance());
    cFontManager* fonts = cFontManager::Instance();
    std::vector<int32_t> ids(std::begin(kValidFontIds), std::end(kValidFontIds));
    ids.push_back(kVersionFont);
    for (int32_t id : ids) {
        if (id == -1) continue;  // the default: whatever the list holds first
        SCOPED_TRACE(id);
        const cFont* font = fonts->GetFont(id);
        ASSERT_NE(font, nullptr);
        // Labels are drawn in several colours: the front end's fonts are tinted textures.
        EXPECT_TRUE(font->IsTexture);
        EXPECT_FALSE(paths_resolve(font->SourceFilename, kFrontEndFolder).empty());
    }
}

// A line whose font is taller than its box is not drawn at all, so every font must fit the
// smallest line box its screens give it (the box's height less its top and bottom margins).
TEST_F(FrontEndWordsTest, EveryFontFitsTheSmallestLineBoxItsScreensGiveIt) {
    ASSERT_TRUE(SetPluginDir(kFrontEndFolder.string().c_str()));
    ASSERT_TRUE(cFontManager::CreateInstance());
    const struct {
        int32_t id, height;
        const char* where;
    } kCases[] = {
        {1110, 10, "order and map page captions"},
        {1112, 13, "the pilot status line, the chat entry"},
        {1116, 17, "list menu entries"},
        {2008, 10, "the aircraft list and its caption"},
        {3010, 10, "the flight roster's name and type"},
        {3012, 14, "pilot and score rows"},
        {3524, 28, "page titles"},
        {4114, 22, "the medal's name"},
        {5014, 21, "rank and name on the certificate"},
        {6008, 15, "certificate notes"},
        {8108, 23, "take-off countdown, citation"},
        {9022, 27, "nation text"},
    };
    for (const auto& c : kCases) {
        const cFont* font = cFontManager::Instance()->GetFont(c.id);
        ASSERT_NE(font, nullptr) << c.id;
        EXPECT_LE(font->CharH, c.height) << "font " << c.id << " does not fit " << c.where;
    }
}

// An uncompressed 32-bit glyph sheet as the data kit writes it (rows from the bottom, blue
// first), for the memory host to hand the font: the glyphs' widths are measured from it.
sMemImage ReadGlyphSheet(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    sMemImage image;
    constexpr size_t kHeader = 18;
    if (bytes.size() < kHeader || bytes[2] != 2 || bytes[16] != 32) return image;
    auto byte = [&](size_t at) { return uint32_t(uint8_t(bytes[at])); };
    image.w = int32_t(byte(12) | byte(13) << 8);
    image.h = int32_t(byte(14) | byte(15) << 8);
    const bool fromTop = (byte(17) & 0x20) != 0;
    if (bytes.size() < kHeader + size_t(image.w) * size_t(image.h) * 4) return sMemImage{};
    image.argb.resize(size_t(image.w) * size_t(image.h));
    for (int32_t y = 0; y < image.h; ++y) {
        const size_t row = size_t(fromTop ? y : image.h - 1 - y);
        for (int32_t x = 0; x < image.w; ++x) {
            const size_t at = kHeader + (row * size_t(image.w) + size_t(x)) * 4;
            image.argb[size_t(y) * size_t(image.w) + size_t(x)] =
                byte(at + 3) << 24 | byte(at + 2) << 16 | byte(at + 1) << 8 | byte(at);
        }
    }
    return image;
}

// The briefing page draws no more of a map's briefing than its box holds: every briefing of the
// run tree's maps, laid out in the page's font, ends within the box.
TEST_F(FrontEndWordsTest, EveryMapsBriefingFitsTheSoloBriefingsBox) {
    ASSERT_TRUE(SetPluginDir(kFrontEndFolder.string().c_str()));
    ASSERT_TRUE(cFontManager::CreateInstance());
    cFontManager* fonts = cFontManager::Instance();
    ASSERT_TRUE(fonts->LoadFontList());
    cFont* font = fonts->GetFont(cSoloBriefing::kTextFont);
    ASSERT_NE(font, nullptr);
    const sMemImage sheet = ReadGlyphSheet(kFrontEndFolder / font->SourceFilename);
    ASSERT_GT(sheet.w, 0) << font->SourceFilename;
    mHost.AddImage(font->SourceFilename, sheet);
    fonts->Clear();
    ASSERT_TRUE(fonts->LoadFontList());
    font = fonts->GetFont(cSoloBriefing::kTextFont);
    int32_t narrow = 0, wide = 0;
    ASSERT_TRUE(font->GetCharWidth('i', &narrow) && font->GetCharWidth('W', &wide));
    ASSERT_LT(narrow, wide) << "the glyphs' widths were not measured";

    const sRect box = cSoloBriefing::kTextBox;
    int32_t briefings = 0;
    for (const auto& entry : fs::directory_iterator(kRunTree / "Plugins" / "TheatreStock")) {
        const std::string name = entry.path().filename().string();
        if (!std::regex_match(name, std::regex(".*[AX]\\.TXT"))) continue;
        SCOPED_TRACE(name);
        ++briefings;
        // As the page is given it: line ends without their carriage returns.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::u16string text;
        for (char c : bytes)
            if (c != '\r') text += char16_t(uint8_t(c));
        int32_t height = 0;
        ASSERT_TRUE(fonts->MeasureBox(cSoloBriefing::kTextFont, 0, text, box.w, &height));
        EXPECT_LE(height, box.h) << "the foot of the briefing is not shown";
    }
    EXPECT_GE(briefings, 4);
}

TEST_F(FrontEndWordsTest, EveryTextTheTablesNameIsInTheStringTable) {
    for (int32_t id : {kTextOk, kTextCancel, cTextModule::kLineSeparatorTextId,
                       cSoloInFlightPage::kQuitTitleText, cSoloInFlightPage::kQuitBodyText})
        EXPECT_TRUE(Shown(id)) << id;
    ASSERT_TRUE(cMedalTable::CreateInstance());
    const cMedalTable* medals = cMedalTable::Instance();
    for (int32_t kind = 0; kind < kAwardKinds; ++kind) {
        cWideText title, name, citation;
        ASSERT_TRUE(medals->GetMedal(kind, nullptr, nullptr, nullptr, &title, &name, &citation));
        EXPECT_FALSE(title.Text().empty() || name.Text().empty() || citation.Text().empty())
            << "award kind " << kind;
    }
    for (bool appointment : {false, true}) {
        for (int32_t nation = 0; nation < kNations; ++nation) {
            cWideText department, wording, signer;
            ASSERT_TRUE(medals->GetNation(appointment, nation, nullptr, nullptr, &department,
                                          &wording, &signer));
            EXPECT_FALSE(department.Text().empty() || wording.Text().empty() ||
                         signer.Text().empty())
                << "nation " << nation;
        }
    }
}

// The nations' seals and signatures, named by the medal table, are in the front end's folder.
TEST_F(FrontEndWordsTest, EveryNationsSealAndSignatureIsThere) {
    ASSERT_TRUE(cMedalTable::CreateInstance());
    for (int32_t nation = 0; nation < kNations; ++nation) {
        std::string seal, signature;
        ASSERT_TRUE(cMedalTable::Instance()->GetNation(false, nation, &seal, &signature, nullptr,
                                                       nullptr, nullptr));
        EXPECT_FALSE(paths_resolve(seal, kFrontEndFolder).empty()) << seal;
        EXPECT_FALSE(paths_resolve(signature, kFrontEndFolder).empty()) << signature;
    }
}

// Every award's large and medium pictures, named by the medal table, are in the front end's
// folder: the certificate shows them.
TEST_F(FrontEndWordsTest, EveryAwardsPicturesAreThere) {
    ASSERT_TRUE(cMedalTable::CreateInstance());
    for (int32_t kind = 0; kind < kAwardKinds; ++kind) {
        std::string large, medium;
        ASSERT_TRUE(cMedalTable::Instance()->GetMedal(kind, &large, &medium, nullptr, nullptr,
                                                      nullptr, nullptr));
        EXPECT_FALSE(paths_resolve(large, kFrontEndFolder).empty()) << large;
        EXPECT_FALSE(paths_resolve(medium, kFrontEndFolder).empty()) << medium;
    }
}

}  // namespace
