/*
 * Lists folders in a fixed order, one level or the whole tree, and tells whether a path exists or
 * is a folder. ListSorted reads and sorts one folder; ListInto calls it again for the folders
 * inside. File system errors come back as error codes, which end as false or a shorter list.
 */
#include "Platform/Paths.h"
#include "Platform/NoCase.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Far deeper than any run tree; only a loop of folders could reach it.
constexpr int kMaxDepth = 32;

bool ListSorted(const fs::path& folder, std::vector<sPathsEntry>* out, std::vector<bool>* isLink) {
    out->clear();
    if (isLink) isLink->clear();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    struct sFound {
        sPathsEntry entry;
        bool link;
    };
    std::vector<sFound> found;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code kindError;
        bool directory = it->is_directory(kindError);
        // is_directory follows a link and is_symlink does not, so a link to a folder sets both
        // flags.
        bool link = it->is_symlink(kindError);
        found.push_back({{it->path().filename().string(), directory}, link});
    }
    std::sort(found.begin(), found.end(), [](const sFound& a, const sFound& b) {
        return nocase_less(a.entry.name, b.entry.name);
    });
    for (sFound& f : found) {
        out->push_back(std::move(f.entry));
        if (isLink) isLink->push_back(f.link);
    }
    return true;
}

void ListInto(const fs::path& folder, const std::string& prefix, int depth,
              std::vector<sPathsEntry>* out) {
    std::vector<sPathsEntry> entries;
    std::vector<bool> isLink;
    // A subfolder that cannot be read adds no entries, and the listing goes on with the next.
    if (!ListSorted(folder, &entries, &isLink)) return;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string relative = prefix + entries[i].name;
        // The top folder has depth 1; a folder found at depth 32 is listed but not entered.
        bool enter = entries[i].isDirectory && !isLink[i] && depth < kMaxDepth;
        out->push_back({relative, entries[i].isDirectory});
        if (enter) ListInto(folder / entries[i].name, relative + "/", depth + 1, out);
    }
}

}  // namespace

bool paths_list(const fs::path& folder, std::vector<sPathsEntry>* out) {
    return ListSorted(folder, out, nullptr);
}

bool paths_list_recursive(const fs::path& folder, std::vector<sPathsEntry>* out) {
    out->clear();
    std::error_code ec;
    // Checked here because ListInto does not report failure.
    if (!fs::is_directory(folder, ec)) return false;
    ListInto(folder, {}, 1, out);
    return true;
}

bool paths_exists(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

bool paths_is_directory(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}
