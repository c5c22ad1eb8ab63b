#pragma once
// Where SimHost finds its run tree (the "System" and "Plugins" folders and the data beside
// them): the working folder when it holds one, otherwise the folder of the program itself, so
// that starting build/game/SimHost from anywhere plays.
#include <filesystem>
#include <optional>
#include <string>

// The sums of the tree's modules, written by the build at the tree's top (kernel_module_load).
inline constexpr char kModuleSumsFile[] = "MODULES.SUM";

// True when the folder holds the two folders a run needs.
bool run_tree_in(const std::filesystem::path& folder);

// The folder to run in: `working` when it holds a run tree, else `program` when it does;
// nothing when neither does.
std::optional<std::filesystem::path> run_tree_find(const std::filesystem::path& working,
                                                   const std::filesystem::path& program);

// What to tell the player when there is none: what is missing and where it was looked for.
std::string run_tree_missing_text(const std::filesystem::path& working,
                                  const std::filesystem::path& program);
