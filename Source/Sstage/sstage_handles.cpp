// Sound handles: sample files opened as mixer waves, and their deferred release.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Sstage/sstage_state.h"
#include "Source/Base/block.h"
#include "Source/Replay/replay.h"

namespace {

// A sample larger than this is not a sound effect; it is refused rather than read.
constexpr size_t kMaxSampleBytes = 64u << 20;

// Each sample that cannot be played is named once on the standard error, with the reason:
// a sound that stays silent must not leave its player guessing.
void report_sample_once(const char* path, const char* reason) {
    fileio_report_bad_path(path, std::string(reason) + "; it stays silent", false);
}

// The whole file, through the file layer (loose or in the folder's archive). False when it
// cannot be found or read.
bool read_sample(const char* folder_text, const char* name, std::vector<uint8_t>* bytes) {
    sFolder* folder = fileio_is_absolute(folder_text)
                          ? fileio_define_dir(folder_text, nullptr)
                          : fileio_define_dir(folder_text, fileio_current_path());
    if (!folder) return false;
    sFile* file = sfopen(folder, name, "rb");
    bool ok = file != nullptr;
    if (file) {
        for (int c; (c = sfgetc(file)) >= 0;) {
            if (bytes->size() == kMaxSampleBytes) {
                ok = false;
                break;
            }
            bytes->push_back(uint8_t(c));
        }
        sfclose(file);
    }
    fileio_free_dir(folder);
    return ok;
}

}  // namespace

int32_t sstage_open_file(const char* name) {
    return sstage_open_file_replay(name, kSstageOpenFlags, 0);
}

int32_t sstage_open_file_replay(const char* name, uint32_t open_flags, int32_t wanted) {
    sSstage_state& s = sstage_state();
    if (!s.active) return 0;
    int32_t number = 0;
    if (wanted != 0) {
        if (wanted >= 1 && wanted <= kSstageHandles)
            number = chain_take_number(&s.free_handles, wanted);
    } else {
        number = chain_take(&s.free_handles);
    }
    if (sstage_recording()) {
        replay_record("sstage_open_file_replay", 3);
        replay_text(name);
        replay_unsigned(open_flags);
        replay_signed(number);
    }
    if (number == 0) return 0;

    const char* folder = sstage_sample_dir();
    char path[kFileioPathChars];
    std::vector<uint8_t> bytes;
    int length = std::snprintf(path, sizeof path, "%s%s", folder, name ? name : "");
    sQmix_wave* wave = nullptr;
    const bool named = name && name[0] && length > 0 && length < int(sizeof path);
    if (named && read_sample(folder, name, &bytes)) {
        wave = qmix_open_wave(s.session, bytes.data(), bytes.size(), open_flags);
        if (!wave) {
            char why[256];
            qmix_get_error_text(qmix_last_error(s.session), why, sizeof why);
            report_sample_once(path, (std::string("not a wave file that can be played (") + why +
                                      ", " + std::to_string(bytes.size()) + " bytes)")
                                         .c_str());
        }
    } else if (named) {
        report_sample_once(path, "missing or unreadable");
    }
    if (!wave) {
        sstage_log("Failed to open sample file %s", name ? name : "");
        chain_give(&s.free_handles, number);
        return 0;
    }
    sSstage_handle& h = s.handles[number];
    h.path = static_cast<char*>(block_alloc_sized(size_t(length) + 1));
    if (h.path) std::memcpy(h.path, path, size_t(length) + 1);
    h.in_use = true;
    h.instances = 0;
    h.open_flags = open_flags;
    h.wave = wave;
    return number;
}

int sstage_free_handle(int32_t handle) {
    sSstage_state& s = sstage_state();
    if (!s.active) return 0;
    if (sstage_recording()) {
        replay_record("sstage_free_handle", 1);
        replay_signed(handle);
    }
    if (!sstage_handle_in_use(handle)) return 0;
    void* key = reinterpret_cast<void*>(intptr_t(handle));
    if (list_contains(key, s.to_free)) return 0;
    return list_add_tail(key, s.to_free) ? 1 : 0;
}

void sstage_free_now(int32_t handle) {
    sSstage_state& s = sstage_state();
    sSstage_handle& h = s.handles[handle];
    qmix_free_wave(s.session, h.wave);
    if (h.path) block_free_sized(h.path);
    h = sSstage_handle{};
    chain_give(&s.free_handles, handle);
}
