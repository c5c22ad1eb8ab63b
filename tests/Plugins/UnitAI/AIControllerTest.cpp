/*
 * Drives an AI controller through its stack of commands and checks what it holds and what it
 * sends. Scripts, saved images and direct pushes fill the stack, HandleGenericCommands and DoWait
 * act on its top entry, and the changes arrive as reports in the fake networker. The expected
 * reports and images are built by hand, so their bytes are compared exactly. The fixture holds the
 * occupant, host, world and networker that a controller points to, so the controllers are locals
 * that end before it. Where setup sends reports too, they are cleared before the step being
 * checked.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Paths.h"
#include "Plugins/UnitAI/AIController.h"
#include "tests/support/FakeAIWorld.h"
#include "tests/support/TempDir.h"

namespace {

using sReport = cStackNetworker::sReport;

// Image records, built by hand: code, length, block.
class cImage {
  public:
    // The length is taken from the block, so such a record is consistent. A test that needs a
    // false length calls Header and Bytes itself.
    cImage& Record(int32_t code, std::vector<uint8_t> block) {
        return Header(code, uint32_t(block.size())).Bytes(block);
    }
    // The length is written unchecked, which lets a test claim 5 bytes and supply 4.
    cImage& Header(int32_t code, uint32_t length) {
        Put(uint32_t(code));
        Put(length);
        return *this;
    }
    cImage& Bytes(const std::vector<uint8_t>& bytes) {
        mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return mBytes; }

  private:
    // Low byte first, whatever the host's byte order: 12 becomes 0C 00 00 00.
    void Put(uint32_t v) {
        for (int i = 0; i < 4; ++i) mBytes.push_back(uint8_t(v >> (8 * i)));
    }
    std::vector<uint8_t> mBytes;
};

// Copies the value as it lies in memory, so its type fixes the width: int32_t(7) gives 4 bytes,
// 1.0 gives 8. Callers cast integers to int32_t for that reason.
template <class T>
std::vector<uint8_t> Bytes(T value) {
    std::vector<uint8_t> out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Two doubles, 16 bytes: the duration at offset 0 and the start time at offset 8. With its 8-byte
// header a wait record takes 24 bytes, the size seen in many reports below.
std::vector<uint8_t> WaitBlock(double seconds, double start = 0) {
    return Join({Bytes(seconds), Bytes(start)});
}

// A fixed-size name field with zeros after the text. The text must fit in the given bytes; one
// that is shorter ends up terminated by the zeros.
std::vector<uint8_t> Text(const std::string& text, size_t bytes = 256) {
    std::vector<uint8_t> out(bytes, 0);
    std::memcpy(out.data(), text.data(), text.size());
    return out;
}

// One controller with an occupant, a host that has a networker and a world.
class AIControllerTest : public TempDirTest {
  protected:
    // The id 41 is what reports about this occupant carry. The root is moved to the temporary
    // directory so that script names resolve to files the test wrote.
    AIControllerTest() {
        occupant.netId = 41;
        occupant.position = {1000, 2000, 3000};
        host.networker = &networker;
        world.Add(&occupant);
        paths_set_root(mTemp.Path());
    }
    // The root is global to the process, so it is reset before the directory it names goes away.
    ~AIControllerTest() override { paths_set_root({}); }

    // The links are plain pointers into the fixture, so a test can change host or removed after
    // building a controller and the controller sees it.
    sAIControllerLinks Links() { return {&occupant, &host, &world, &removed}; }

    // SaveCommands hands out a buffer that the caller must give back through FreeCommandBuffer.
    // The bytes are copied first, so tests need not track it.
    std::vector<uint8_t> Image(cAIController& controller) {
        uint8_t* image = nullptr;
        const uint32_t size = controller.SaveCommands(&image);
        std::vector<uint8_t> out(image, image + size);
        cAIController::FreeCommandBuffer(image);
        return out;
    }

    cFakeAircraft occupant;
    cStackNetworker networker;
    cAIHost host;
    cAIWorld world;
    bool removed = false;
};

}  // namespace

TEST_F(AIControllerTest, ScriptLoadsBelowAndReportsTheWholeStack) {
    // The file is written as Missions/ABC.MIS and loaded as MISSIONS\abc.mis: the lookup has to
    // ignore case and accept a backslash as separator.
    mTemp.Write("Missions/ABC.MIS",
                "boatINTERCEPT 7\r\nboatSTEER_TO_WAYPOINT 1 2 3 4 5\r\naiWAIT 30\r\n");
    cAIController ai(eAIFamily::kBoat, Links());
    EXPECT_EQ(ai.GetCommandCode(), -1);
    EXPECT_EQ(ai.GetCommandArgs(), nullptr);
    ai.LoadMissionFile("MISSIONS\\abc.mis");

    // Four doubles and an int32 make 36 bytes, so the whole image is 12 + 44 + 24 = 80 bytes.
    const std::vector<uint8_t> steer =
        Join({Bytes(1.0), Bytes(2.0), Bytes(3.0), Bytes(4.0), Bytes(int32_t(5))});
    const auto abc = cImage()
                         .Record(4, Bytes(int32_t(7)))
                         .Record(0, steer)
                         .Record(kAICodeWait, WaitBlock(30))
                         .Get();
    // The script's first line is on top of the stack, and the image lists entries from the top
    // down.
    EXPECT_EQ(ai.GetCommandCode(), 4);
    EXPECT_EQ(Image(ai), abc);
    EXPECT_EQ(networker.reports, (std::vector<sReport>{{"xfer", 41, uint32_t(abc.size()), abc}}));

    networker.reports.clear();
    // A push reports only its own record, 8 bytes of header and 4 of block, where a load sends the
    // whole stack.
    ai.PushCommand(2, Bytes(int32_t(99)).data(), 4);
    const auto d = cImage().Record(2, Bytes(int32_t(99))).Get();
    EXPECT_EQ(ai.GetCommandCode(), 2);
    EXPECT_TRUE(ai.IsNewCommand());
    EXPECT_EQ(networker.reports, (std::vector<sReport>{{"push", 41, 12, d}}));

    // A second script goes below what is there.
    networker.reports.clear();
    mTemp.Write("TWO.MIS", "boatRECOVER_AC 5 0 0\n");
    ai.LoadMissionFile("two.MIS");
    // The pushed command stays on top, so a loaded script never interrupts the order being carried
    // out.
    EXPECT_EQ(ai.GetCommandCode(), 2);
    ASSERT_EQ(networker.reports.size(), 1u);
    // 12 for the pushed entry, 80 for the first script and 24 for the new one: 116 bytes.
    EXPECT_EQ(networker.reports[0].size, 12 + abc.size() + 24);
}

// An interrupted copy leaves the second half zeros: no order of it is taken, the file is named.
TEST_F(AIControllerTest, AScriptHalfZerosIsRefusedAndNamed) {
    std::string text = "boatINTERCEPT 7\naiWAIT 30\nboatRECOVER_AC 5 0 0\n";
    // The first line takes 16 bytes, so it survives whole and the second keeps only "aiWA". The
    // intact first order must still not be loaded.
    std::fill(text.begin() + 20, text.end(), '\0');  // within the second line
    mTemp.Write("ZERO.MIS", text);
    cAIController ai(eAIFamily::kBoat, Links());
    ai.LoadMissionFile("ZERO.MIS");
    EXPECT_EQ(ai.GetCommandCode(), -1);
    EXPECT_TRUE(networker.reports.empty());
    ASSERT_EQ(host.mDataFileReports.size(), 1u);
    EXPECT_EQ(host.mDataFileReports[0],
              "ZERO.MIS: zeros from line 2: an interrupted copy?; the units given it stand idle");
}

// A load that fails must leave the stack as it was and send no report, whether the file is
// missing, the name is refused, or the name is a directory or null.
TEST_F(AIControllerTest, ScriptsThatCannotBeReadSendNothing) {
    mTemp.Write("EMPTY.MIS", "// nothing here\r\n\r\n");
    mTemp.Write("Missions/NEXT.MIS", "aiWAIT 3\n");
    cAIController ai(eAIFamily::kBoat, Links());
    ai.LoadMissionFile("EMPTY.MIS");  // read, but nothing on the stack to send
    ai.PushCommand(kAICodeWait, WaitBlock(1).data(), 16);
    networker.reports.clear();
    // This names a file that exists, so it is refused for being an absolute path and not for being
    // missing.
    const std::string outside = (mTemp.Path() / "Missions" / "NEXT.MIS").string();
    for (const char* path : {"NONE.MIS", "", "Missions", "../Missions/NEXT.MIS", "/etc/passwd",
                             "C:\\Missions\\NEXT.MIS", outside.c_str()})
        ai.LoadMissionFile(path);
    ai.LoadMissionFile(nullptr);
    EXPECT_TRUE(networker.reports.empty());
    EXPECT_EQ(Image(ai), cImage().Record(kAICodeWait, WaitBlock(1)).Get());

    ai.LoadMissionFile("EMPTY.MIS");  // an empty script still reports what the stack holds
    EXPECT_EQ(networker.reports, (std::vector<sReport>{{"xfer", 41, 24, Image(ai)}}));
    // The files that leave their units idle are named, each once; names refused unread are not.
    const std::vector<std::string> named = host.mDataFileReports;
    // Picks the lines that begin with the file's name and a colon. EMPTY.MIS was loaded twice, so
    // a count of one shows that repeats are not reported again.
    auto naming = [&named](const std::string& file) {
        std::vector<std::string> lines;
        for (const std::string& line : named)
            if (line.rfind(file + ": ", 0) == 0) lines.push_back(line);
        return lines;
    };
    ASSERT_EQ(naming("EMPTY.MIS").size(), 1u);
    EXPECT_NE(naming("EMPTY.MIS")[0].find("holds no order"), std::string::npos);
    ASSERT_EQ(naming("NONE.MIS").size(), 1u);
    EXPECT_NE(naming("NONE.MIS")[0].find("missing"), std::string::npos);
    EXPECT_TRUE(naming("/etc/passwd").empty());
    EXPECT_TRUE(naming("../Missions/NEXT.MIS").empty());
}

// A pop report carries the size of the record removed and no bytes. Setting removed stops the
// reports but not the pops.
TEST_F(AIControllerTest, EveryPopIsReportedWhileTheOccupantIsAnnounced) {
    mTemp.Write("AIR.MIS", "acSEARCH_AND_DESTROY_AIR\nacDISENGAGE 3\nacAVOID_OBJECT\n");
    cAIController ai(eAIFamily::kAircraft, Links());
    ai.LoadMissionFile("AIR.MIS");
    networker.reports.clear();
    ai.PopCommand();  // empty block: the server's image holds its 8 bytes too
    ai.PopCommand();
    EXPECT_EQ(networker.reports, (std::vector<sReport>{{"pop", 41, 8, {}}, {"pop", 41, 12, {}}}));
    removed = true;
    // The third entry still leaves the stack, as the code of -1 below shows, but the report count
    // stays at two.
    ai.PopCommand();
    ai.PopCommand();  // empty: nothing at all
    EXPECT_EQ(networker.reports.size(), 2u);
    EXPECT_EQ(ai.GetCommandCode(), -1);
}

// Without an occupant there is no id to report under, and without a networker nowhere to send.
// Both pushes and pops must still work.
TEST_F(AIControllerTest, NothingIsSentWithoutOccupantOrNetworker) {
    cAIController lone(eAIFamily::kBoat, {nullptr, &host, &world, nullptr});
    lone.PushCommand(kAICodeWait, WaitBlock(1).data(), 16);
    lone.PopCommand();
    host.networker = nullptr;
    cAIController offline(eAIFamily::kBoat, Links());
    offline.PushCommand(kAICodeWait, WaitBlock(1).data(), 16);
    offline.PopCommand();
    EXPECT_TRUE(networker.reports.empty());
}

// Leaving the inner scope destroys the controller, which pops from the top: 8 + 4 bytes, then 8 +
// 16. The clear inside the scope drops the push reports.
TEST_F(AIControllerTest, DestructionPopsAndReportsEveryEntry) {
    {
        cAIController ai(eAIFamily::kBoat, Links());
        ai.PushCommand(kAICodeWait, WaitBlock(1).data(), 16);
        ai.PushCommand(3, Bytes(int32_t(8)).data(), 4);
        networker.reports.clear();
    }
    EXPECT_EQ(networker.reports, (std::vector<sReport>{{"pop", 41, 12, {}}, {"pop", 41, 24, {}}}));
}

TEST_F(AIControllerTest, WaitPopsOnlyOnceItsTimeHasPassed) {
    cAIController ai(eAIFamily::kBoat, Links());
    ai.AdvanceClock(10.0);
    ai.PushCommand(kAICodeWait, WaitBlock(5).data(), 16);
    // The first call on a new wait writes the current clock, 10.0, into the block at offset 8 and
    // clears the new-command flag. The time counts from there and not from the push.
    ai.DoWait(ai.GetCommandArgs(), true);
    EXPECT_FALSE(ai.IsNewCommand());
    double start;
    std::memcpy(&start, ai.GetCommandArgs() + 8, 8);
    EXPECT_EQ(start, 10.0);
    ai.AdvanceClock(5.0);
    ai.DoWait(ai.GetCommandArgs(), true);
    EXPECT_EQ(ai.GetCommandCode(), kAICodeWait);  // 15.0 is not past 15.0
    ai.AdvanceClock(0.001);
    // The clock is now 15.001, past the end at 15.0, yet with false as the second argument the
    // entry stays. The same call with true pops it.
    ai.DoWait(ai.GetCommandArgs(), false);
    EXPECT_EQ(ai.GetCommandCode(), kAICodeWait);
    ai.DoWait(ai.GetCommandArgs(), true);
    EXPECT_EQ(ai.GetCommandCode(), -1);
    ai.DoWait(nullptr, true);
}

// An image is read record by record until one does not fit. The records before that are kept and
// the answer is false; only an image used up exactly gives true.
TEST_F(AIControllerTest, LoadCommandsTakesWholeRecordsOnly) {
    // The records take 12 and 24 bytes, so cut(12) is the first alone and cut(15) adds 3 bytes of
    // the second header.
    const auto good = cImage().Record(4, Bytes(int32_t(7))).Record(kAICodeWait, WaitBlock(2)).Get();
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    const struct {
        const char* why;
        std::vector<uint8_t> image;
        bool whole;
        std::vector<uint8_t> kept;
    } kCases[] = {
        {"empty", {}, true, {}},
        {"two records", good, true, good},
        {"a header cut short", cut(4), false, {}},
        {"the second header cut short", cut(15), false, cut(12)},
        {"the second block cut short", cut(good.size() - 1), false, cut(12)},
        {"a length past the end",
         cImage().Header(4, 0xFFFFFFFF).Bytes({1, 2, 3, 4}).Get(),
         false,
         {}},
        {"a length one past the end", cImage().Header(4, 5).Bytes({1, 2, 3, 4}).Get(), false, {}},
        {"an empty block", cImage().Record(9, {}).Get(), true, cImage().Record(9, {}).Get()},
        {"unknown codes are carried", cImage().Record(-77, {5}).Record(12345, {}).Get(), true,
         cImage().Record(-77, {5}).Record(12345, {}).Get()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cAIController ai(eAIFamily::kBoat, Links());
        // Gives each case an old entry, so that its replacement can be seen even when the image is
        // empty or refused at once.
        ai.PushCommand(kAICodeWait, WaitBlock(1).data(), 16);
        networker.reports.clear();
        EXPECT_EQ(ai.LoadCommands(c.image.data(), uint32_t(c.image.size())), c.whole);
        EXPECT_EQ(Image(ai), c.kept);
        // The stack that was there is popped first, and reported.
        ASSERT_FALSE(networker.reports.empty());
        EXPECT_EQ(networker.reports[0], (sReport{"pop", 41, 24, {}}));
    }
    cAIController ai(eAIFamily::kBoat, Links());
    ai.PushCommand(kAICodeWait, WaitBlock(1).data(), 16);
    // A null image counts as empty whatever length comes with it: the old stack goes and the
    // answer is true.
    EXPECT_TRUE(ai.LoadCommands(nullptr, 100));
    EXPECT_EQ(ai.GetCommandCode(), -1);
}

TEST_F(AIControllerTest, ShortBlocksArePaddedToTheirRow) {
    // A launch order of 4 bytes, and a tank's 4-byte order that a ship reads as its 9-byte
    // evasion: the controller must be able to read every field of its own row.
    const auto image = cImage().Record(9, {1, 2, 3, 4}).Record(1, {}).Get();
    cAIController ai(eAIFamily::kBoat, Links());
    ASSERT_TRUE(ai.LoadCommands(image.data(), uint32_t(image.size())));
    const uint8_t* launch = ai.GetCommandArgs();
    ASSERT_NE(launch, nullptr);
    EXPECT_EQ(launch[3], 4);
    // This row is 292 bytes long. Four came from the image, and the rest must read as zero.
    for (int i = 4; i < 292; ++i) ASSERT_EQ(launch[i], 0) << i;
    ai.PopCommand();
    const uint8_t* evade = ai.GetCommandArgs();
    ASSERT_NE(evade, nullptr);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(evade[i], 0);

    // The image keeps the lengths as given.
    networker.reports.clear();
    // The report counts the 0 bytes given, so it is 8 in size, while the block behind
    // GetCommandArgs is still padded to the row.
    ai.PushCommand(9, nullptr, 0);
    EXPECT_EQ(networker.reports[0].size, 8u);
    EXPECT_NE(ai.GetCommandArgs(), nullptr);
    // The entry and its block come from new and are not freed here after the push. The 3-byte
    // block is padded as well, so index 255 can be read.
    auto* entry = new sAICommand{kAICodePlaySound, 3, new uint8_t[3]{'a', 'b', 'c'}};
    ai.PushCommand(entry);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ai.GetCommandArgs()), 3), "abc");
    EXPECT_EQ(ai.GetCommandArgs()[255], 0);
}

// The command that names the file is itself on the stack, so it goes with the rest. Pops run from
// the top, 264 (8 + 256), 8 and 24 bytes, and only then is the new stack sent.
TEST_F(AIControllerTest, MissionFileCommandReplacesTheStack) {
    mTemp.Write("Missions/NEXT.MIS", "boatRECOVER_AC 12 0 0\naiWAIT 3\n");
    cAIController ai(eAIFamily::kBoat, Links());
    ai.PushCommand(kAICodeWait, WaitBlock(1).data(), 16);
    ai.PushCommand(10, nullptr, 0);
    ai.PushCommand(kAICodeLoadMissionFile, Text("Missions\\next.mis").data(), 256);
    networker.reports.clear();
    ai.HandleGenericCommands();

    const auto next = cImage()
                          .Record(10, Join({Bytes(12.0), Bytes(int32_t(0)), Bytes(int32_t(0))}))
                          .Record(kAICodeWait, WaitBlock(3))
                          .Get();
    EXPECT_EQ(Image(ai), next);
    EXPECT_EQ(networker.reports, (std::vector<sReport>{{"pop", 41, 264, {}},
                                                       {"pop", 41, 8, {}},
                                                       {"pop", 41, 24, {}},
                                                       {"xfer", 41, uint32_t(next.size()), next}}));
}

TEST_F(AIControllerTest, NamesFromCommandsStayInsideTheirFolders) {
    mTemp.Write("Missions/NEXT.MIS", "aiWAIT 3\n");
    cRecordingSoundService sounds;
    // With a service in place, an empty list of played sounds means that the names were refused.
    host.sounds = &sounds;
    for (const char* name : {"../Missions/NEXT.MIS", "/etc/passwd", "C:\\Missions\\NEXT.MIS",
                             "\\Missions\\NEXT.MIS", ""}) {
        SCOPED_TRACE(name);
        cAIController ai(eAIFamily::kBoat, Links());
        // Lies below the load command, to show that a refused name still empties the whole stack.
        ai.PushCommand(kAICodeWait, WaitBlock(1).data(), 16);
        ai.PushCommand(kAICodeLoadMissionFile, Text(name).data(), 256);
        ai.HandleGenericCommands();
        EXPECT_EQ(ai.GetCommandCode(), -1);  // emptied, and nothing loaded
        ai.PushCommand(kAICodePlaySound, Text(name).data(), 256);
        ai.HandleGenericCommands();
        EXPECT_EQ(ai.GetCommandCode(), -1);  // popped, and nothing played
    }
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(AIControllerTest, PlaySoundPlaysThroughTheSoundServiceAndPops) {
    cRecordingSoundService sounds;
    cAIController ai(eAIFamily::kBoat, Links());
    ai.PushCommand(kAICodeWait, WaitBlock(1).data(), 16);
    ai.PushCommand(kAICodePlaySound, Text("HORN.WAV").data(), 256);
    ai.HandleGenericCommands();  // no sound service: only the pop
    EXPECT_EQ(ai.GetCommandCode(), kAICodeWait);
    host.sounds = &sounds;
    // A name that fills its field is cut to stay terminated.
    std::vector<uint8_t> full(256, 'A');
    ai.PushCommand(kAICodePlaySound, full.data(), 256);
    // Pushed last and so played first, which sets the order expected below. The backslash in the
    // name reaches the service unchanged.
    ai.PushCommand(kAICodePlaySound, Text("wavs\\HORN.WAV").data(), 256);
    ai.HandleGenericCommands();
    ai.HandleGenericCommands();
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"wavs\\HORN.WAV", std::string(255, 'A')}));
    EXPECT_EQ(sounds.values, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(ai.GetCommandCode(), kAICodeWait);
    ai.HandleGenericCommands();  // any other code: nothing
    EXPECT_EQ(ai.GetCommandCode(), kAICodeWait);
}

// A receiver must have a controller whose leader id is the sender's net id, here 41. The relayed
// command is pushed on that controller and reported under the wingman's own id.
TEST_F(AIControllerTest, RelayReachesOnlyTheWingmenOfTheSender) {
    cFakeAircraft wingman, stranger, bare;
    cFakeShip ship;
    cFakeAIOccupant truck;
    wingman.netId = 2;
    stranger.netId = 3;
    bare.netId = 5;
    ship.netId = 4;
    truck.netId = 6;
    // The ship and the truck are not aircraft, and bare is given no controller; the relay has to
    // pass over all three.
    for (cIOccupant* o :
         std::initializer_list<cIOccupant*>{&wingman, &stranger, &bare, &ship, &truck})
        world.Add(o);
    cAIController leader(eAIFamily::kAircraft, Links());
    cAIController follows(eAIFamily::kAircraft, {&wingman, &host, &world, nullptr});
    cAIController other(eAIFamily::kAircraft, {&stranger, &host, &world, nullptr});
    occupant.controller = &leader;
    wingman.controller = &follows;
    stranger.controller = &other;
    follows.SetLeaderID(41);
    other.SetLeaderID(9);
    leader.SetLeaderID(41);  // the sender must not take its own command

    // The command and its block are locals of the test, so the wingman needs a copy of its own.
    uint8_t target[4] = {7, 0, 0, 0};
    sAICommand strafe{5, 4, target};
    leader.PushCommand(kAICodeWait, WaitBlock(1).data(), 16);
    networker.reports.clear();
    leader.RelayToWingmen(&strafe);

    // The push of the wait had set this flag. The relay clears it and leaves the leader's stack
    // alone.
    EXPECT_FALSE(leader.IsNewCommand());
    EXPECT_EQ(leader.GetCommandCode(), kAICodeWait);
    EXPECT_EQ(follows.GetCommandCode(), 5);
    EXPECT_EQ(follows.GetCommandArgs()[0], 7);
    EXPECT_EQ(other.GetCommandCode(), -1);
    // The copy keeps the length it was given.
    EXPECT_EQ(networker.reports,
              (std::vector<sReport>{{"push", 2, 12, cImage().Record(5, {7, 0, 0, 0}).Get()}}));
    EXPECT_EQ(world.radii, (std::vector<float>{15240.0f}));
    EXPECT_EQ(world.centres[0], occupant.position);
    EXPECT_EQ(world.listsOut, 0);
}
