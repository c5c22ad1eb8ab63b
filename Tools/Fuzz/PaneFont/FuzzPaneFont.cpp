// The window manager's font files: the font list, a font description and its character map,
// read through the font manager with the other two files valid; every font loaded is then
// measured. The first byte picks the file the rest replaces.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Tools/DataKit/PaneFontWriter.h"
#include "Tools/Fuzz/Replay/FuzzScratch.h"
#include "Tools/Fuzz/Replay/SayingHost.h"
#include "tests/Plugins/PaneKit/PaneHost.h"

namespace {

struct sPane {
    fuzz::cScratch scratch;
    fuzz::cSayingHost<cPaneHost> host;
    std::string list, description, map;
    sPane() {
        SetHost(&host);
        SetPluginDir(scratch.Path().c_str());
        sPaneFont font;
        font.id = 3;
        font.sourceFile = "F.tga";
        font.mapFile = "F.map";
        font.countX = 4;
        font.countY = 1;
        font.cellW = 8;
        font.cellH = 10;
        font.charH = 8;
        font.interCharW = 1;
        font.spaceW = 3;
        font.spaceChar = 32;
        font.sheetWidth = 32;
        font.sheetHeight = 10;
        font.codes = {32, 'A', 'B', 'W'};
        list = PaneFontListText({"F.fds"});
        description = PaneFontDescriptionText(font);
        map = PaneCharMapText(font.codes);
        host.AddImage("F.tga", SolidImage(32, 10, 0xFF000000));
    }
    void Put(const char* name, const std::string& text) const {
        scratch.Write(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sPane pane;
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 3;
    pane.Put("FontDescriptionList.fdl", pane.list);
    pane.Put("F.fds", pane.description);
    pane.Put("F.map", pane.map);
    static const char* const kNames[] = {"FontDescriptionList.fdl", "F.fds", "F.map"};
    pane.scratch.Write(kNames[mode], data + 1, size - 1);
    if (!cFontManager::CreateInstance()) __builtin_trap();
    cFontManager* fonts = cFontManager::Instance();
    for (int32_t id : {0, 3, -1}) {
        int32_t width = 0, height = 0;
        fonts->MeasureLine(id, 1, "AB W\xFF", &width);
        fonts->MeasureBox(id, 2, "WAB BA AAAAAAAA W", 17, &height);
    }
    cFontManager::DestroyInstance();
    return 0;
}
