// Fast-file archives: "FASTFILE.DAT" in a folder, a header and directory followed by the
// members' bytes. All numbers 32-bit little-endian.
//
//   0  "FASTF101"          12  flags (bit 0 set: refused)    20  S entries to pass over
//   8  header length H     16  (not read)                    24  N file entries
//   28 + 24 S: N entries of {12-byte name, offset, length, (not read)}
//
// Everything is checked against the file's size before use: an archive whose directory or
// members reach past its end is refused, not read out of bounds.
#include <cstring>
#include <filesystem>
#include <string_view>

#include "Include/sByteReader.h"
#include "Platform/Paths.h"
#include "Source/FileIO/fileio_state.h"
#include "Source/Base/block.h"
#include "Source/Base/stop.h"

namespace {

constexpr size_t kFixedHeaderBytes = 28;
constexpr size_t kEntryBytes = 24;
constexpr char kMagic[8] = {'F', 'A', 'S', 'T', 'F', '1', '0', '1'};
constexpr char kArchiveName[] = "FASTFILE.DAT";

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Size of a stream opened for reading; -1 when it cannot be told.
long stream_size(FILE* stream) {
    if (fseek(stream, 0, SEEK_END) != 0) return -1;
    long size = ftell(stream);
    if (fseek(stream, 0, SEEK_SET) != 0) return -1;
    return size;
}

FILE* open_existing(const char* path_text) {
    std::filesystem::path found = paths_resolve(path_text);
    if (found.empty()) return nullptr;
    // An archive that is a named pipe or a folder is passed over, as if absent.
    return paths_open_file(found, "rb", 0, nullptr);
}

sList_node* archive_cache() {
    sFileio_state& st = fileio_state();
    if (!st.archives) {
        st.archives = list_create();
        if (!st.archives) stop("sffopen_header(): out of memory");
    }
    return st.archives;
}

void free_record(sFastfile* record) {
    if (record->entries) block_free(record->entries, record->count * sizeof(sFastfile_entry));
    block_free(record, sizeof(sFastfile));
}

// Reads and checks the header and directory; null (stream left to the caller) when refused.
sFastfile* read_archive(FILE* stream, const char* path) {
    long size = stream_size(stream);
    unsigned char head[kFixedHeaderBytes];
    if (size < 0 || fread(head, 1, 16, stream) != 16) return nullptr;
    if (memcmp(head, kMagic, sizeof kMagic) != 0) return nullptr;
    sByteReader fields(head, kFixedHeaderBytes);
    fields.Skip(sizeof kMagic);
    uint64_t header_length = fields.U32();
    uint32_t flags = fields.U32();
    if (flags & 1) return nullptr;
    if (fread(head + 16, 1, kFixedHeaderBytes - 16, stream) != kFixedHeaderBytes - 16)
        return nullptr;
    fields.Skip(4);
    uint64_t skipped = fields.U32();
    uint64_t count = fields.U32();
    uint64_t file_bytes = static_cast<uint64_t>(size);
    // 64-bit sums: 32-bit counts cannot overflow them.
    uint64_t directory_end = kFixedHeaderBytes + kEntryBytes * (skipped + count);
    if (header_length > file_bytes || directory_end > header_length) return nullptr;

    auto* record = static_cast<sFastfile*>(block_calloc(sizeof(sFastfile)));
    if (!record) {
        fclose(stream);
        stop("sffopen_header(): out of memory");
    }
    memcpy(record->path, path, strlen(path) + 1);
    record->header_length = static_cast<uint32_t>(header_length);
    record->flags = flags;
    record->skipped_count = static_cast<uint32_t>(skipped);
    record->count = static_cast<uint32_t>(count);
    if (count > 0) {
        record->entries =
            static_cast<sFastfile_entry*>(block_alloc(count * sizeof(sFastfile_entry)));
        if (!record->entries) {
            block_free(record, sizeof(sFastfile));
            fclose(stream);
            stop("sffopen_header(): out of memory");
        }
    }
    bool sound =
        fseek(stream, static_cast<long>(kFixedHeaderBytes + kEntryBytes * skipped), SEEK_SET) == 0;
    for (uint64_t i = 0; sound && i < count; ++i) {
        unsigned char raw[kEntryBytes];
        if (fread(raw, 1, kEntryBytes, stream) != kEntryBytes) {
            sound = false;
            break;
        }
        sFastfile_entry& entry = record->entries[i];
        sByteReader fields(raw, kEntryBytes);
        // A full-length name has no terminator in the file; the copy always gets one.
        std::string_view name = fields.Chars(kFastfileNameChars);
        name = name.substr(0, name.find('\0'));
        memcpy(entry.name, name.data(), name.size());
        entry.name[name.size()] = '\0';
        entry.offset = fields.U32();
        entry.length = fields.U32();
        if (uint64_t(entry.offset) + entry.length > file_bytes) sound = false;
    }
    if (!sound) {
        free_record(record);
        return nullptr;
    }
    return record;
}

// Whole-name match: a request for "T01.FT" must not find "T01.FTD".
const sFastfile_entry* find_member(const sFastfile* archive, const char* member) {
    for (uint32_t i = 0; i < archive->count; ++i) {
        const char* have = archive->entries[i].name;
        size_t n = 0;
        while (have[n] && upper(have[n]) == member[n]) ++n;
        if (have[n] == '\0' && member[n] == '\0') return &archive->entries[i];
    }
    return nullptr;
}

sFile* open_in_folder(const char* folder_text, const char* name, const sOpen_mode& mode) {
    char member[kFastfileNameChars + 1];
    size_t length = strlen(name);
    if (length == 0 || length > static_cast<size_t>(kFastfileNameChars)) return nullptr;
    for (size_t i = 0; i <= length; ++i) member[i] = name[i] == '/' ? '\\' : upper(name[i]);

    char archive_path[kFileioPathChars];
    if (!fileio_join(archive_path, folder_text, kArchiveName)) return nullptr;
    sFastfile* archive = fileio_archive_locked(archive_path);
    if (!archive) return nullptr;
    const sFastfile_entry* entry = find_member(archive, member);
    if (!entry) return nullptr;

    FILE* stream = open_existing(archive_path);
    if (!stream) return nullptr;
    // The archive may have changed on disk since its directory was read.
    long size = stream_size(stream);
    long end = static_cast<long>(entry->offset) + static_cast<long>(entry->length);
    if (size < end || fseek(stream, static_cast<long>(entry->offset), SEEK_SET) != 0) {
        fclose(stream);
        return nullptr;
    }
    auto* file = static_cast<sFile*>(block_calloc(sizeof(sFile)));
    if (!file) {
        fclose(stream);
        stop("sffopen(): out of memory");
    }
    // Fits: the member name is no longer than the archive's own name.
    fileio_join(file->path, folder_text, name);
    file->stream = stream;
    file->entry = entry;
    file->first = static_cast<long>(entry->offset);
    file->end = end;
    file->start = 0;
    file->line_start = 0;
    file->binary = mode.binary;
    if (!list_add_tail(file, fileio_state().open_files)) {
        fclose(stream);
        stop("sffopen(): out of memory");
    }
    return file;
}

}  // namespace

sFastfile* fileio_archive_locked(const char* archive_path) {
    if (!archive_path || !archive_path[0]) return nullptr;
    if (strlen(archive_path) > static_cast<size_t>(kFileioPathChars - 1)) return nullptr;
    sList_node* cache = archive_cache();
    for (sList_node* node = cache->next; node != cache; node = node->next) {
        auto* record = static_cast<sFastfile*>(node->data);
        if (strcmp(record->path, archive_path) == 0) return record;
    }
    FILE* stream = open_existing(archive_path);
    if (!stream) return nullptr;
    sFastfile* record = read_archive(stream, archive_path);
    if (!record) {
        // Not cached: the next request looks at the archive again.
        fclose(stream);
        return nullptr;
    }
    record->stream = stream;
    if (!list_add_tail(record, cache)) {
        fclose(stream);
        stop("sffopen_header(): out of memory");
    }
    return record;
}

sFile* fileio_open_member(sFolder* folder, const char* name, const sOpen_mode& mode) {
    // The archive's stream would be opened with the caller's mode: a write mode would truncate
    // or overwrite every member.
    if (!mode.read_only) return nullptr;
    if (!folder->base_paths) return open_in_folder(folder->name, name, mode);
    for (sList_node* node = folder->base_paths->next; node != folder->base_paths;
         node = node->next) {
        auto* base = static_cast<sBase_path*>(node->data);
        if (!base) stop("Path: %s, corrupt", folder->name);
        char folder_text[kFileioPathChars];
        if (!fileio_join(folder_text, base->path, folder->name)) continue;
        if (sFile* file = open_in_folder(folder_text, name, mode)) return file;
    }
    return nullptr;
}

sFastfile* sffopen_header(const char* archive_path) {
    cFileioLock hold(fileio_lock());
    return fileio_archive_locked(archive_path);
}

sFile* sffopen(sFolder* folder, const char* name, const char* mode) {
    cFileioLock hold(fileio_lock());
    if (!fileio_state().is_setup) {
        debug_log("FIOWARN", "sffopen called before fileio_setup");
        return nullptr;
    }
    sOpen_mode parsed;
    if (!folder || !name || !fileio_parse_mode(mode, &parsed)) return nullptr;
    if (!paths_confined(name)) return nullptr;
    return fileio_open_member(folder, name, parsed);
}

void fileio_forget_archives_for_tests() {
    cFileioLock hold(fileio_lock());
    sFileio_state& st = fileio_state();
    if (!st.archives) return;
    while (void* data = list_pop(st.archives)) {
        auto* record = static_cast<sFastfile*>(data);
        fclose(record->stream);
        free_record(record);
    }
    list_destroy(st.archives);
    st.archives = nullptr;
}
