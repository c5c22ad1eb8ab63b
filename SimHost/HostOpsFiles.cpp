// Host operations: the host's stdio streams, folder handles, the coded text-file service and
// the command line's token list.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "Include/cICodedTextFile.h"
#include "Platform/Paths.h"
#include "SimHost/CodedTextFile.h"
#include "SimHost/HostFiles.h"
#include "SimHost/SimHost.h"
#include "Source/FileIO/fileio.h"

cICodedTextFile* SimHost::GetCodedFileService() {
    return mServices.codedFiles.load(std::memory_order_acquire);
}

FILE* SimHost::FileOpen(const char* name, const char* mode) {
    return host_file_open(name, mode, mWorkFolder);
}

long SimHost::FileTell(FILE* stream) {
    return stream ? std::ftell(stream) : -1;
}

int SimHost::FileClose(FILE* stream) {
    return stream ? std::fclose(stream) : EOF;
}

size_t SimHost::FileRead(void* buffer, size_t size, size_t count, FILE* stream) {
    return buffer && stream ? std::fread(buffer, size, count, stream) : 0;
}

char* SimHost::FileGets(char* buffer, int size, FILE* stream) {
    return buffer && stream && size > 0 ? std::fgets(buffer, size, stream) : nullptr;
}

int SimHost::FilePuts(const char* text, FILE* stream) {
    return text && stream ? std::fputs(text, stream) : EOF;
}

int SimHost::FilePrintf(FILE* stream, const char* format, ...) {
    if (!stream || !format) return -1;
    va_list args;
    va_start(args, format);
    int written = std::vfprintf(stream, format, args);
    va_end(args);
    return written;
}

int SimHost::FileScanf(FILE* stream, const char* format, ...) {
    if (!stream || !format) return EOF;
    va_list args;
    va_start(args, format);
    int fields = std::vfscanf(stream, format, args);
    va_end(args);
    return fields;
}

const char* const* SimHost::GetCommandWords(int32_t* count) {
    if (count) *count = int32_t(mTokenTexts.size());
    return mTokenTexts.empty() ? nullptr : mTokenTexts.data();
}

// ---- Folder handles --------------------------------------------------------------------------

sFolder* SimHost::GetCurrentPath(int32_t) {
    if (!mCurrentFolder) mCurrentFolder = fileio_define_dir(".", fileio_current_path());
    return mCurrentFolder;
}

// A folder is opened below any folder handle: the working folder's, or one opened before. Names
// come from data files: one opened below a folder stays inside it, through links too (the file
// layer holds a folder under a base path inside that base; one below an absolute folder is
// held inside that folder here).
sFolder* SimHost::OpenFolder(const char* name, sFolder* base, int32_t) {
    if (!name || !name[0]) return nullptr;
    if (!base) return fileio_define_dir(name, nullptr);
    if (!paths_confined(name)) return nullptr;
    std::string inner = std::string(base->name) + name;
    sBase_path* basePath = nullptr;
    if (base->base_paths && base->base_paths->next != base->base_paths) {
        basePath = static_cast<sBase_path*>(base->base_paths->next->data);
    }
    sFolder* folder = fileio_define_dir(inner.c_str(), basePath);
    if (folder && !basePath) {
        const std::filesystem::path outer = paths_resolve(base->name);
        if (outer.empty() || !paths_inside(outer, paths_resolve(folder->name))) {
            fileio_free_dir(folder);
            return nullptr;
        }
    }
    return folder;
}

void SimHost::CloseFolder(sFolder* folder) {
    // The working folder's handle and the shape folders are the host's for the whole run.
    if (!folder || folder == mCurrentFolder || folder == mShapesFolder) return;
    for (const auto& [name, own] : mOwnFolders) {
        if (own == folder) return;
    }
    fileio_free_dir(folder);
}
