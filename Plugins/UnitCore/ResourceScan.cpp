// The factory's two readers of its folder: the scan for ".OCC" files and the input-state
// description files.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Include/DataFileLines.h"
#include "Include/cISimHost.h"
#include "Platform/Paths.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantFactory.h"
#include "Plugins/UnitCore/Table.h"

namespace {

constexpr char kTypeExtension[] = ".OCC";
constexpr size_t kTypeExtensionChars = sizeof kTypeExtension - 1;

// A link to a folder is listed but not entered: a link back up the tree would never end.
bool IsFolderToEnter(const std::filesystem::path& folder, const sPathsEntry& entry) {
    if (!entry.isDirectory || entry.name.empty() || entry.name[0] == '.') return false;
    std::error_code error;
    return !std::filesystem::is_symlink(
        std::filesystem::symlink_status(folder / entry.name, error));
}

bool IsFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// "%ld": blanks, a sign, at least one digit; the rest of the text in *rest.
bool ReadLong(const char* text, long* value, const char** rest) {
    while (DataIsBlank(*text)) ++text;
    const char* digits = text;
    if (*digits == '-' || *digits == '+') ++digits;
    if (*digits < '0' || *digits > '9') return false;
    *value = DataWhole(text);
    while (*digits >= '0' && *digits <= '9') ++digits;
    *rest = digits;
    return true;
}

}  // namespace

// A type whose file cannot be read is kept as an unusable record, as one emptied is: the menus
// show its line where the type would have been. Its file is never read.
void cOccupantFactory::KeepRefusedType(const char* folder, const std::string& upperFileName,
                                       const std::string& path, const std::string& problem) {
    const std::string typeName =
        upperFileName.substr(0, upperFileName.size() - kTypeExtensionChars);
    if (mTypeTable->Find(typeName.c_str()) != ContainerEnd()) return;  // first one wins
    cOccupantData* data = new cOccupantData;
    data->mMissionFile[0] = '\0';
    DataCopyText(data->mFolder, folder);
    DataCopyText(data->mTypeName, typeName.c_str());
    data->mOwner = this;
    data->mResourceRead = 1;
    data->mUnusable = 1;
    std::snprintf(data->mProblem, sizeof data->mProblem, "%s: %s", paths_display(path).c_str(),
                  problem.c_str());
    mTypeTable->Insert(typeName.c_str(), data);
}

void cOccupantFactory::ReadResources(const char* folder) {
    if (!mTypeTable) mTypeTable = new cTable;
    // A folder the records cannot hold whole would, cut, name another folder.
    if (!folder || std::strlen(folder) >= sizeof mFolder) return;
    std::filesystem::path where = paths_resolve(folder);
    std::vector<sPathsEntry> entries;
    if (where.empty() || !paths_list(where, &entries)) return;
    for (const sPathsEntry& entry : entries) {
        std::string upper = entry.name;
        for (char& c : upper) c = DataUpper(c);
        // Also a file named ".OCC" alone: it names no type.
        const bool typeFile = upper.size() > kTypeExtensionChars &&
                              upper.compare(upper.size() - kTypeExtensionChars, kTypeExtensionChars,
                                            kTypeExtension) == 0;
        if (typeFile && !IsFile(where / entry.name)) {
            // A folder, a named pipe or a loop of links in a type's place: said, not silent.
            const std::string why = paths_file_problem(where / entry.name, kCodedTextMaxBytes);
            const std::string path = DataPath(folder, entry.name.c_str());
            const std::string problem = why + "; the type is not offered";
            if (why.empty()) {
            } else if (mHost) {
                mHost->ReportDataFile(path.c_str(), problem.c_str(), false);
            } else {
                std::fprintf(stderr, "UnitCore: %s: %s\n", paths_display(path).c_str(),
                             problem.c_str());
            }
            if (!why.empty()) KeepRefusedType(folder, upper, path, problem);
        }
        if (entry.isDirectory) {
            if (IsFolderToEnter(where, entry))
                ReadResources(DataPath(folder, entry.name.c_str()).c_str());
            continue;
        }
        if (!typeFile || !IsFile(where / entry.name)) continue;
        std::string typeName = upper.substr(0, upper.size() - kTypeExtensionChars);
        if (mTypeTable->Find(typeName.c_str()) != ContainerEnd()) continue;  // first one wins
        cOccupantData* data = new cOccupantData;
        data->mMissionFile[0] = '\0';
        DataCopyText(data->mFolder, folder);
        DataCopyText(data->mTypeName, typeName.c_str());
        data->mOwner = this;
        mTypeTable->Insert(typeName.c_str(), data);
        if (nocase_equal(mFamilyName, "PROJECTILE")) data->ReadResource();
    }
}

void cOccupantFactory::ReadInputs(const char* fileName, cOccupantData* data) {
    if (!data) return;
    std::memset(data->mInputNames, 0, sizeof data->mInputNames);
    data->mInputCount = 0;
    if (!mHost || !fileName) return;
    cDataLineReader reader(mHost->GetCodedFileService(), DataPath(mFolder, fileName));
    char line[kInputFileLineChars + 1];
    while (reader.Next(line, sizeof line)) {
        long number = 0;
        const char* rest = nullptr;
        if (!ReadLong(line, &number, &rest)) continue;
        cDataWords words(rest);
        if (words.Count() == 0 || number < 0 || number >= kMaxInputStates) continue;
        DataCopyText(data->mInputNames[number], words[0]);
        // The count tells readers of the names how many slots to look at.
        if (number + 1 > data->mInputCount) data->mInputCount = int32_t(number + 1);
    }
}
