// The host's command-line words: networker and player names, server role, checkpoint flag and
// the networker's token list, through the engine's splitting.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SimHost/CommandWords.h"
#include "Source/Core/cmdline.h"
#include "Source/Core/engine.h"

namespace {

cCommandWords* words = nullptr;
int word_hook(const char* word) {
    return words->OnCommandWord(word);
}
int option_hook(const char* text) {
    return words->OnCommandOption(text);
}
int value_due_hook() {
    return words->ValueDue() ? 1 : 0;
}

class CommandWordsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mSaved = app_hooks;
        app_hooks.word_hook = word_hook;
        app_hooks.option_hook = option_hook;
        app_hooks.value_due_hook = value_due_hook;
        words = &mWords;
        checkpoint_flag = false;
    }
    void TearDown() override {
        app_hooks = mSaved;
        engine_reset_for_tests();
        words = nullptr;
    }
    sAppHooks mSaved{};
    cCommandWords mWords;
};

using tTokens = std::vector<std::string>;

TEST_F(CommandWordsTest, HostWordsAndTokens) {
    struct sCase {
        const char* line;
        const char* networker;
        const char* player;  // null: none given
        bool server;
        tTokens tokens;
    } cases[] = {
        {"", "NETWORKSOLO", nullptr, false, {}},
        {"NETWORKDPLAY +SERVER NAME:Ace",
         "NETWORKDPLAY",
         "Ace",
         true,
         {"NETWORKDPLAY", "-SERVER", "NAME:Ace"}},
        {"networkDplay +server", "networkDplay", nullptr, true, {"NETWORKDPLAY", "-SERVER"}},
        {"NAME:Hawk name:Kite", "NETWORKSOLO", "Kite", false, {"NAME:Hawk", "NAME:Kite"}},
        {"192.168.1.20 -Q", "NETWORKSOLO", nullptr, false, {"192.168.1.20"}},
        // Values stay as typed: a mixed-case password, a lower-case session id, a host name
        // that happens to look like a host word.
        {"+NETPASS Secret+Pass/1 +netg 0123abcd0123abcd0123abcd0123abcd +NETA NetworkHost",
         "NETWORKSOLO",
         nullptr,
         false,
         {"-NETPASS", "Secret+Pass/1", "-NETG", "0123abcd0123abcd0123abcd0123abcd", "-NETA",
          "NetworkHost"}},
        {"+NETP", "NETWORKSOLO", nullptr, false, {"-NETP"}},
        // A value that begins as an option would is the value all the same: an absolute
        // path, a password beginning with '-'.
        {"+netpassfile /Home/Ann/Game.pass +NETPASS -Dash -W",
         "NETWORKSOLO",
         nullptr,
         false,
         {"-NETPASSFILE", "/Home/Ann/Game.pass", "-NETPASS", "-Dash"}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.line);
        mWords = cCommandWords();
        ASSERT_EQ(parse_command_line(c.line), 1);
        EXPECT_EQ(mWords.NetworkerName(), c.networker);
        if (c.player) {
            EXPECT_STREQ(mWords.PlayerName(), c.player);
        } else {
            EXPECT_EQ(mWords.PlayerName(), nullptr);
        }
        EXPECT_EQ(mWords.IsServer(), c.server);
        EXPECT_EQ(mWords.Tokens(), c.tokens);
    }
    EXPECT_FALSE(checkpoint_flag);

    // '/' begins an engine option on the command line; as a host word it becomes '-'.
    mWords = cCommandWords();
    mWords.OnCommandWord("/netp2300");
    EXPECT_EQ(mWords.Tokens(), tTokens{"-NETP2300"});
}

TEST_F(CommandWordsTest, CheckpointWordSetsTheFlagAndIsAToken) {
    ASSERT_EQ(parse_command_line("checkpointon"), 1);
    EXPECT_TRUE(checkpoint_flag);
    EXPECT_EQ(mWords.Tokens(), tTokens{"CHECKPOINTON"});
}

TEST_F(CommandWordsTest, LongInputIsCutNotOverrun) {
    std::string name = "NETWORK" + std::string(100, 'X');
    std::string line = name;
    for (int i = 0; i < 300; ++i) line += " w" + std::to_string(i);
    ASSERT_EQ(parse_command_line(line.c_str()), 1);
    EXPECT_EQ(mWords.NetworkerName(), name.substr(0, 63));
    ASSERT_EQ(mWords.Tokens().size(), kMaxTokens);
    EXPECT_EQ(mWords.Tokens().back(), "W254");
}

}  // namespace
