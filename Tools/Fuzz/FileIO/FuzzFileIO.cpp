// The file layer's readers of outside bytes: an archive (its header and directory checked, then
// every member it lists opened, read to its end, sought about and scanned as text) and a loose
// text file read through the tokenizer. The first byte picks the form; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Source/FileIO/fileio.h"
#include "Tools/Fuzz/Replay/FuzzScratch.h"

namespace {

struct sFiles {
    fuzz::cScratch scratch;
    sFolder* folder = nullptr;
    sFiles() {
        fileio_setup();
        std::filesystem::create_directory(scratch.Path() / "Data");
        sBase_path* base = fileio_define_path(scratch.Path().string().c_str());
        fuzz::Require(base != nullptr);
        folder = fileio_define_dir("Data", base);
        fuzz::Require(folder != nullptr);
    }
};

// Every token reader in turn, steered by the file's own bytes, until none moves on.
void ScanTokens(sFile* file, uint8_t steer) {
    char buffer[24];
    for (int step = 0; step < 4096 && !sfeof(file); ++step) {
        int32_t i, x, y, z;
        uint32_t h;
        switch ((steer + step) % 5) {
            case 0:
                sfscan_int(file, &i);
                break;
            case 1:
                sfscan_hex(file, &h);
                break;
            case 2:
                sfscan_string(file, buffer, sizeof buffer);
                break;
            case 3:
                sfscan_word(file, buffer, sizeof buffer);
                break;
            default:
                sfscan_vector(file, &x, &y, &z);
                break;
        }
        if (sfgetc(file) < 0) break;  // always progress, so a stuck scanner cannot spin
    }
}

void ReadMember(sFolder* folder, const char* name) {
    sFile* file = sfopen(folder, name, "rb");
    if (!file) return;
    long count = 0;
    while (sfgetc(file) >= 0) fuzz::Require(++count <= (1L << 24));
    sfseek(file, -1, 2);
    sfgetc(file);
    sfseek(file, 3, 0);
    uint32_t value;
    sfread_long(file, &value);
    sfseek(file, 0, 0);
    ScanTokens(file, uint8_t(count));
    sfclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sFiles files;
    if (size == 0) return 0;
    const std::filesystem::path data_folder = files.scratch.Path() / "Data";
    std::error_code ignored;
    std::filesystem::remove(data_folder / "FASTFILE.DAT", ignored);
    std::filesystem::remove(data_folder / "TEXT.TXT", ignored);
    fileio_forget_archives_for_tests();
    if (data[0] & 1) {
        files.scratch.Write("Data/TEXT.TXT", data + 1, size - 1);
        sFile* file = sfopen(files.folder, "TEXT.TXT", data[0] & 2 ? "rb" : "rt");
        if (file) {
            ScanTokens(file, data[0] >> 2);
            sfclose(file);
        }
        return 0;
    }
    files.scratch.Write("Data/FASTFILE.DAT", data + 1, size - 1);
    sFastfile* archive = sffopen_header((data_folder / "FASTFILE.DAT").string().c_str());
    if (archive) {
        for (uint32_t n = 0; n < archive->count && n < 64; ++n) {
            const sFastfile_entry& entry = archive->entries[n];
            fuzz::Require(uint64_t(entry.offset) + entry.length <= (1ULL << 32));
            ReadMember(files.folder, entry.name);
        }
    }
    fileio_close_all();
    fileio_forget_archives_for_tests();
    return 0;
}
