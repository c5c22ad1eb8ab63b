// The replay writer: record lines byte for byte, the command numbers, and the sound stage's
// operations recorded while the switch is on.
#include <gtest/gtest.h>

#include "Source/Replay/replay.h"
#include "tests/Source/Sstage/SstageFixture.h"

namespace {

// Checks the replay writer's text form by writing records to a real stream and comparing the bytes
// read back. Recorded opens the stream, hands it to the writer, runs the test's calls and takes
// the stream away again before closing it, so the writer never holds a closed stream. Some tests
// call the writer directly, and the last one lets the sound stage write through it with recording
// switched on. TearDown switches recording off and drops the stream before the base class resets
// the stage, so a test that stops early leaves neither behind.
class ReplayTest : public SstageTest {
  protected:
    void TearDown() override {
        sstage_set_recording(false);
        replay_set_stream(nullptr);
        SstageTest::TearDown();
    }

    // Records into "replay.txt" (mode "wb": CR LF, or "wt": LF) and gives back what was written.
    template <typename Work>
    std::string Recorded(const char* mode, Work work) {
        sBase_path* base = fileio_define_path(mTemp.Path().string().c_str());
        sFolder* folder = fileio_define_dir("wavs", base);
        sFile* stream = sfopen(folder, "replay.txt", mode);
        EXPECT_NE(stream, nullptr);
        replay_set_stream(stream);
        work();
        replay_set_stream(nullptr);
        EXPECT_TRUE(sfclose(stream));
        return mTemp.Read("wavs/replay.txt");
    }
};

TEST_F(ReplayTest, RecordsAreWrittenByArgumentType) {
    // The count given to replay_record decides when a record closes: the argument that reaches it
    // also writes the bracket and line end. Text is quoted with its quotes and backslashes
    // escaped, and no space follows it, hence "now\"16" in the expected line.
    std::string text = Recorded("wb", [] {
        replay_record("sstage_kill_inst", 1);
        replay_signed(5);
        replay_record("sstage_open_file_replay", 3);
        replay_text("say \"hi\"\\now");
        replay_unsigned(16);
        replay_signed(-2);
        // Four arguments close this record: the real, the null vector written as 0 0 0, the
        // unknown type and the last vector. A vector counts once although it writes three numbers.
        replay_record("mixed", 4);
        replay_real(0.5f);
        replay_vector(nullptr);
        replay_argument(9, "ignored");  // no such type: nothing written, still counted
        const sVector v{1, -2, 3};
        replay_vector(&v);
        // A count of zero closes the record inside replay_record itself, so the 7 below has no
        // open record.
        replay_record("sstage_set_listener", 0);
        replay_signed(7);  // past the record: nowhere to go
    });
    EXPECT_EQ(text,
              "( sstage_kill_inst 1 5 ) \r\n"
              "( sstage_open_file_replay 3 \"say \\\"hi\\\"\\\\now\"16 -2 ) \r\n"
              "( mixed 4 0.500000 0 0 0 1 -2 3 ) \r\n"
              "( sstage_set_listener 0 ) \r\n");
}

TEST_F(ReplayTest, TextStreamsEndLinesWithLineFeeds) {
    std::string text = Recorded("wt", [] {
        replay_record("sstage_free_handle", 1);
        replay_signed(3);
    });
    EXPECT_EQ(text, "( sstage_free_handle 1 3 ) \n");
}

TEST_F(ReplayTest, WithoutAStreamNothingIsWritten) {
    replay_set_stream(nullptr);
    replay_record("sstage_kill_inst", 1);
    replay_signed(5);
    EXPECT_EQ(replay_stream(), nullptr);
}

TEST_F(ReplayTest, SetUpBindsTheCommandNumbers) {
    const struct {
        const char* name;
        int32_t number;
    } kCommands[] = {
        {"sstage_open_file_replay", 1},
        {"sstage_make_inst", 2},
        {"sstage_play_inst", 3},
        {"sstage_update_inst", 4},
        {"sstage_sound_attenuation_shape", 5},
        {"SSTAGE_UPDATE_REPLAY", 6},
        {"sstage_set_listener", 7},
        {"sstage_free_handle", 8},
        {"sstage_kill_inst", 9},
    };
    // The names must already be bound by the fixture's SetUp, as nothing here defines them.
    for (const auto& c : kCommands) {
        SCOPED_TRACE(c.name);
        sSymbol* symbol = getsym(c.name);
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->value.tag, CELL_INTEGER);
        EXPECT_EQ(cell_value(symbol->value), c.number);
    }
}

TEST_F(ReplayTest, TheStageRecordsItsOperationsOnlyWhileSwitchedOn) {
    std::string text = Recorded("wb", [] {
        sstage_open_file("tone.wav");  // switch off: not recorded
        sstage_set_recording(true);
        // Handle 1 went to the unrecorded open above, so this one is 2, the last number in the
        // first expected line.
        int32_t tone = sstage_open_file("tone.wav");
        const sVector at{1024, 0, -2048};
        int32_t in = sstage_make_inst(tone, 0, 3, 0.25f, &at, 8, -1);
        sstage_sound_attenuation_shape(in, 0, 768000);
        sstage_play_inst(in);
        // A null vector is still recorded, as 0 0 0, so the record keeps its four arguments.
        sstage_update_inst(in, nullptr, &at, nullptr);
        // The recorded argument counts the updates: 1 here and 2 at the second call below.
        sstage_update_replay();
        sstage_set_listener();
        sstage_kill_inst(in);
        sstage_free_handle(tone);
        sstage_update_replay();
        sstage_set_frequency(in, 22050);  // not a recorded operation
    });
    EXPECT_EQ(text,
              "( sstage_open_file_replay 3 \"tone.wav\"16 2 ) \r\n"
              "( sstage_make_inst 7 2 0 3 0.250000 1024 0 -2048 8 -1 ) \r\n"
              "( sstage_sound_attenuation_shape 3 1 0 768000 ) \r\n"
              "( sstage_play_inst 1 1 ) \r\n"
              "( sstage_update_inst 4 1 0 0 0 1024 0 -2048 0 0 0 ) \r\n"
              "( sstage_update_replay 1 1 ) \r\n"
              "( sstage_set_listener 0 ) \r\n"
              "( sstage_kill_inst 1 1 ) \r\n"
              "( sstage_free_handle 1 2 ) \r\n"
              "( sstage_update_replay 1 2 ) \r\n");
}

}  // namespace
