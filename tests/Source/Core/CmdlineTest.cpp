// The command line's engine options, splitting, and its fatal messages.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/gfx.h"
#include "Source/Core/cmdline.h"
#include "Source/Core/engine.h"
#include "tests/support/FatalCapture.h"

namespace {

std::vector<std::string> words, options;
// The answer take_word gives; 0 makes the parse end at that word.
int word_result = 1;
int take_word(const char* word) {
    words.push_back(word);
    return word_result;
}
int take_option(const char* text) {
    options.push_back(text);
    return 1;
}

// The hooks, the requested mode and the option values are shared by the process, so the hooks are
// saved and restored and the rest is reset around each test.
class CmdlineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mSaved = app_hooks;
        engine_reset_for_tests();
        cmdline_reset_for_tests();
        words.clear();
        options.clear();
        word_result = 1;
        app_hooks.word_hook = take_word;
        app_hooks.option_hook = take_option;
        // -FF sets this flag, so it starts at 0 to let a test see the change.
        app_hooks.no_startup_bitmap = 0;
    }
    void TearDown() override {
        app_hooks = mSaved;
        engine_reset_for_tests();
        cmdline_reset_for_tests();
    }
    sAppHooks mSaved{};
};

TEST_F(CmdlineTest, OptionsFillTheRequestedModeAndTheOptionValues) {
    // The empty line gives the defaults, and the other rows show what departs from them. The flags
    // start at 0xE: -W clears 0x2 and gives 0xC, -VDM swaps 0x8 for 0x10 and gives 0x16, -FI with
    // -FQ clears 0x4 and gives 0xA, and the row of seven switches adds up to 0x37CE.
    struct sCase {
        const char* line;
        int32_t type, width, height, bits;
        uint32_t flags;
    } cases[] = {
        {"", 5, 640, 480, 16, 0xE},
        {"-w", 5, 640, 480, 16, 0xC},
        {"/W", 5, 640, 480, 16, 0xC},
        {"-vdh", 5, 640, 480, 16, 0xE},
        {"-VDM", 5, 640, 480, 16, 0x16},
        {"-VD", 5, 640, 480, 16, 0x6},
        {"-VF", 4, 640, 480, 16, 0xE},
        {"-VS", 1, 640, 480, 16, 0xE},
        {"-VA", 3, 640, 480, 16, 0xE},
        {"-R1 -VRr", 2, 640, 480, 16, 0xE},
        {"-R3", 5, 320, 200, 16, 0xE},
        {"-r3", 5, 320, 200, 16, 0xE},
        {"-R8 -B", 5, 800, 600, 8, 0xE},
        {"-Rn", 5, 512, 480, 16, 0xE},
        {"-Rx800y600", 5, 800, 600, 16, 0xE},
        {"-RX1152x864", 5, 1152, 864, 16, 0xE},
        {"-FC -FM -FP -FR -FS -FV -~", 5, 640, 480, 16,
         0xE | 0x100 | 0x400 | 0x2000 | 0x200 | 0x40 | 0x80 | 0x1000},
        {"-FI -FQ", 5, 640, 480, 16, 0xA},
        {" \t-W\n\v-R4\f\r", 5, 400, 300, 16, 0xC},
        {"-C -N -Nothing -M512 -DC -Dsdebug -DF -DP", 5, 640, 480, 16, 0xE},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Options change only the fields they concern, so each row must begin from the defaults
        // again.
        engine_reset_for_tests();
        EXPECT_EQ(parse_command_line(c.line), 1);
        const sDisplay_mode* mode = engine_requested_mode();
        EXPECT_EQ(mode->type, c.type);
        EXPECT_EQ(mode->width, c.width);
        EXPECT_EQ(mode->height, c.height);
        EXPECT_EQ(mode->bits, c.bits);
        EXPECT_EQ(mode->flags, c.flags);
    }
    // The lists were last cleared in SetUp, so this covers all rows: options the engine knows stay
    // away from the hooks, even those in the last row that leave the mode as it was.
    EXPECT_TRUE(words.empty());
    EXPECT_TRUE(options.empty());
}

TEST_F(CmdlineTest, ACardWorkaroundIsInstalledForTheDisplayDriver) {
    // The driver record outlives a test. It is reset first so that the hook seen below comes from
    // this command line, and again afterwards so that the hook does not stay installed.
    dxvid_reset_for_tests();
    ASSERT_EQ(parse_command_line("-FDMatrox2"), 1);
    EXPECT_NE(dxvid.caps_hook, nullptr);
    dxvid_reset_for_tests();
}

TEST_F(CmdlineTest, OptionValuesForLaterModules) {
    ASSERT_EQ(parse_command_line("-FT16 -FDCardName -GM3 -GT -T2 -FF"), 1);
    EXPECT_EQ(engine_options.material_ramp_size, 16);
    // Option letters work in either case, but the name after -FD is kept as typed.
    EXPECT_STREQ(engine_options.card_workaround, "CardName");
    EXPECT_EQ(dxvid.caps_hook, nullptr);  // an unknown card installs nothing
    EXPECT_EQ(engine_options.ground_mode, 3);
    EXPECT_EQ(engine_options.ground_texture, 1);
    EXPECT_EQ(engine_options.texture_reduction, 2);
    EXPECT_EQ(app_hooks.no_startup_bitmap, 1);

    // The defaults are a reduction of 0 and a ramp of 8. A reduction out of range is moved to the
    // nearest bound, while a ramp size of 1 or 33 is ignored and leaves the 8.
    struct sCase {
        const char* line;
        int32_t reduction, ramp;
    } bounded[] = {
        {"-T-5", 0, 8},  // a negative count would become a negative shift
        {"-T99", kMaxTextureReduction, 8},
        {"-FT1 -FT33", 0, 8},
    };
    for (const sCase& c : bounded) {
        SCOPED_TRACE(c.line);
        cmdline_reset_for_tests();
        parse_command_line(c.line);
        EXPECT_EQ(engine_options.texture_reduction, c.reduction);
        EXPECT_EQ(engine_options.material_ramp_size, c.ramp);
    }
}

TEST_F(CmdlineTest, WordsAndUnknownOptionsGoToTheApplication) {
    EXPECT_EQ(parse_command_line("NETWORKDPLAY -Q 192.168.1.20 /x7"), 1);
    // Words without a leading - or / reach the word hook whole; unknown options reach the option
    // hook without that sign, so -Q arrives as "Q".
    EXPECT_EQ(words, (std::vector<std::string>{"NETWORKDPLAY", "192.168.1.20"}));
    EXPECT_EQ(options, (std::vector<std::string>{"Q", "x7"}));
    const sDisplay_mode* mode = engine_requested_mode();
    EXPECT_EQ(mode->flags, 0xEu);  // -Q changed nothing

    words.clear();
    word_result = 0;
    // The hook answers 0 for "first", so the parse returns 0 at once and the other two words are
    // not offered.
    EXPECT_EQ(parse_command_line("first second third"), 0);
    EXPECT_EQ(words, (std::vector<std::string>{"first"}));
}

TEST_F(CmdlineTest, BadOptionsStopWithTheWordAsTyped) {
    // A malformed option of a known group, such as -R or -V, is fatal even with hooks in place.
    // Plain words and unknown options are fatal only when no hook is there to take them, as in the
    // last two rows.
    struct sCase {
        const char* line;
        bool hooks;
        const char* message;
    } cases[] = {
        {"-Rq", true, "Unknown resolution option: -Rq"},
        {"-R", true, "Unknown resolution option: -R"},
        {"-RX640", true, "Resolution option not understood: -RX640"},
        {"-RX12345678x600", true, "Resolution option not understood: -RX12345678x600"},
        {"-VZ", true, "Unrecognised video mode option -VZ"},
        {"-VR", true, "Unrecognised video mode option -VR"},
        {"-DX", true, "Unknown debug option -DX"},
        // A ground mode the terrain cannot use is refused at the start, not at the first flight.
        {"-GM9", true, "Ground mode option not understood: -GM9 (the modes are 0 to 4)"},
        {"-GM", true, "Ground mode option not understood: -GM (the modes are 0 to 4)"},
        {"-gmx", true, "Ground mode option not understood: -gmx (the modes are 0 to 4)"},
        {"-Rq%s%n", true, "Unknown resolution option: -Rq%s%n"},
        {"NAME:Ace", false, "Unknown option on command line NAME:Ace"},
        {"-Q", false, "Unknown option on command line -Q"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.line);
        app_hooks.word_hook = c.hooks ? take_word : nullptr;
        app_hooks.option_hook = c.hooks ? take_option : nullptr;
        // The word is text for the message and not its format, so the %s and %n in one of the rows
        // must come out unchanged.
        EXPECT_EQ(StopMessageOf([&] { parse_command_line(c.line); }), c.message);
    }
}

}  // namespace
