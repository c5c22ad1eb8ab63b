/*
 * Fetches and stores description files by name, from a folder on disk or from maps in memory. On
 * disk a name must be confined, resolve to a path and land inside the folder before a file is
 * opened. Text with zeros in it counts as unreadable, so the caller gets no bytes of it.
 * Unreadable does not rely on an earlier Read: it tries the file afresh, then looks for the reason
 * step by step. In memory, one function folds names to upper case, and both maps depend on it.
 */
#include "Plugins/AeroTable/DescriptionSource.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

#include "Include/TextZeros.h"
#include "Platform/NoCase.h"
#include "Platform/Paths.h"

namespace {

// The binary airframe record; every other file of the folder is text.
bool IsRecord(std::string_view name) {
    // The length test comes first because substr throws when its start, size minus four, wraps
    // round on a shorter name.
    return name.size() >= 4 && nocase_equal(name.substr(name.size() - 4), ".bdr");
}

}  // namespace

bool cFolderSource::Read(std::string_view name, std::string* out) {
    out->clear();
    if (name.empty() || !paths_confined(name)) return false;
    const std::filesystem::path path = paths_resolve(name, mFolder);
    // A link in the aircraft's folder must not lead the read elsewhere.
    if (path.empty() || !paths_inside(mFolder, path)) return false;
    if (!paths_read_file(path, kMaxDescriptionFileBytes, out)) return false;
    // Text read as if it ended at the zeros an interrupted copy leaves would fly an aircraft of
    // half its figures; the record is binary and holds zeros by right.
    if (!IsRecord(name) && TextZerosLine(*out)) {
        out->clear();
        return false;
    }
    return true;
}

std::string cFolderSource::Unreadable(std::string_view name) {
    if (name.empty() || !paths_confined(name)) return "";
    std::string bytes;
    if (Read(name, &bytes)) return "";
    if (!IsRecord(name)) {
        const std::filesystem::path file = paths_resolve(name, mFolder);
        // Read empties its output when it turns a text down for zeros, so the bytes are fetched
        // again to find the line.
        if (!file.empty() && paths_inside(mFolder, file) &&
            paths_read_file(file, kMaxDescriptionFileBytes, &bytes)) {
            if (const size_t line = TextZerosLine(bytes)) return TextZerosProblem(line);
        }
    }
    std::filesystem::path path = paths_resolve(name, mFolder);
    if (!path.empty()) {
        if (!paths_inside(mFolder, path)) return "it is a link that leads out of its folder";
        const std::string why = paths_file_problem(path, kMaxDescriptionFileBytes);
        return why.empty() ? "it cannot be read" : why;
    }
    // A link that leads nowhere or in a loop does not resolve, yet it stands in the folder.
    if (name.find_first_of("\\/") != std::string_view::npos) return "";
    // The listing covers only the folder itself, so just plain names get this far, and the match
    // ignores case.
    std::vector<sPathsEntry> entries;
    if (!paths_list(mFolder, &entries)) return "";
    for (const sPathsEntry& entry : entries) {
        if (!nocase_equal(entry.name, name)) continue;
        const std::string why = paths_file_problem(mFolder / entry.name, kMaxDescriptionFileBytes);
        return why.empty() ? "it cannot be read" : why;
    }
    return "";
}

bool cFolderSource::Write(std::string_view name, const void* bytes, size_t size) {
    if (name.empty() || !paths_confined(name)) return false;
    const std::filesystem::path path = paths_resolve_new(name, mFolder);
    if (path.empty() || !paths_inside(mFolder, path)) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(static_cast<const char*>(bytes), std::streamsize(size));
    file.close();
    // Closing flushes the buffer, so a disk that fills up late shows in the stream's state only
    // now.
    return bool(file);
}

std::string cMemorySource::Key(std::string_view name) {
    std::string key(name);
    // toupper is undefined for most negative values, and a byte above 127 can be negative as a
    // plain char; hence the cast.
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

void cMemorySource::Put(std::string_view name, std::string bytes) {
    mFiles[Key(name)] = std::move(bytes);
}

bool cMemorySource::Read(std::string_view name, std::string* out) {
    out->clear();
    // A mark from PutUnreadable wins over bytes stored under the same name, and neither Put nor
    // Remove lifts it.
    if (mUnreadable.count(Key(name))) return false;
    const auto found = mFiles.find(Key(name));
    if (found == mFiles.end()) return false;
    *out = found->second;
    return true;
}

bool cMemorySource::Write(std::string_view name, const void* bytes, size_t size) {
    if (mFailWrites) return false;
    mFiles[Key(name)].assign(static_cast<const char*>(bytes), size);
    return true;
}

bool cMemorySource::Has(std::string_view name) const {
    return mFiles.count(Key(name)) != 0;
}

void cMemorySource::Remove(std::string_view name) {
    mFiles.erase(Key(name));
}

void cMemorySource::PutUnreadable(std::string_view name, std::string why) {
    mUnreadable[Key(name)] = std::move(why);
}

std::string cMemorySource::Unreadable(std::string_view name) {
    const auto found = mUnreadable.find(Key(name));
    return found == mUnreadable.end() ? "" : found->second;
}
