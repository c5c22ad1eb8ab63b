#pragma once
// A fresh file layer per test, with a base path on the test's temporary folder.
#include <string>
#include <utility>
#include <vector>

#include "Source/Base/block.h"
#include "Source/FileIO/fileio.h"
#include "Tools/DataKit/FastFileWriter.h"
#include "tests/support/TempDir.h"

class FileioTest : public TempDirTest {
  protected:
    void SetUp() override {
        block_setup();
        fileio_set_search_flags(kFileioDefaultSearchFlags);
        fileio_setup();
        mBase = fileio_define_path(mTemp.Path().string().c_str());
        ASSERT_NE(mBase, nullptr);
    }
    void TearDown() override {
        fileio_tidyup();
        fileio_forget_archives_for_tests();
        fileio_set_search_flags(kFileioDefaultSearchFlags);
    }

    // Writes folder/FASTFILE.DAT holding the members.
    void WriteArchive(const std::string& folder,
                      const std::vector<std::pair<std::string, std::string>>& members) {
        cFastFileWriter writer;
        for (const auto& [name, bytes] : members) ASSERT_TRUE(writer.Add(name, bytes)) << name;
        mTemp.Write(folder + "/FASTFILE.DAT", writer.Bytes());
    }

    sFolder* Folder(const char* name) {
        sFolder* folder = fileio_define_dir(name, mBase);
        EXPECT_NE(folder, nullptr) << name;
        return folder;
    }

    // Every byte sfgetc gives, up to its end (bounded, so a reader that never ends fails).
    static std::string ReadAll(sFile* file, size_t limit = 1 << 20) {
        std::string out;
        for (int c; out.size() <= limit && (c = sfgetc(file)) >= 0;) out += static_cast<char>(c);
        return out;
    }

    sBase_path* mBase = nullptr;
};
