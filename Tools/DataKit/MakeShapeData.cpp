// Makes the default shapes, the ground, naval, building and people shapes with their skins,
// the box's texture list and its texture, and the animated radar with its animation in the
// given folder.
// Usage: MakeShapeData <output folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Tools/DataKit/AnimWriter.h"
#include "Tools/DataKit/CraftShapes.h"
#include "Tools/DataKit/ShapeWriter.h"

namespace {

bool Write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeShapeData <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    bool ok = true;
    for (const auto& [name, shape] : DefaultShapes())
        ok = ok && Write(folder / name, ShapeFsdBytes(shape));
    for (const auto& [name, bytes] : GroundCraftFiles()) ok = ok && Write(folder / name, bytes);
    ok = ok && Write(folder / "BOX.FTI", ShapeFtiBytes(DefaultBoxTextures()));
    ok = ok && Write(folder / "BOXTEX.SUR", DefaultBoxTextureSur());
    const auto [animated, animation] = DefaultAnimatedShape();
    ok = ok && Write(folder / kAnimKitShapeFile, ShapeFsdBytes(animated));
    ok = ok && Write(folder / kAnimKitFile, AnimFkfBytes(animation));
    if (!ok) {
        std::fprintf(stderr, "MakeShapeData: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
