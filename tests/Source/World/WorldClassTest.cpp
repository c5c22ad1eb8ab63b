// World object classes: registration and send rules, the built-in classes' records, the random
// sequence and the distance from an axis.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Source/Base/block.h"
#include "Source/Base/symbol.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/fixmath.h"
#include "Source/World/shape.h"
#include "Source/World/world_class.h"
#include "tests/support/FatalCapture.h"
#include "tests/support/TempDir.h"

namespace {

// Drives the world's object system through its own calls: classes are found or made by name,
// objects are created by id, and messages are sent by selector symbol, whose number picks the
// function in the class's method table. The fixture sets up the subsystems for each test, but a
// test that uses the built-in classes must call world_start first. Sends answer 0 when nothing can
// run, while fatal stops are caught as messages by StopMessageOf. The record tests pass an open
// file to an object as the send's argument and compare what comes back.
class WorldClassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        block_setup();
        symbol_setup();
        symbol_setup_constants();
        trig_setup();
        world_setup();
        fileio_setup();
    }
    // Runs against the order of SetUp, so the symbols, which hold the method numbers, go after the
    // world that uses them.
    void TearDown() override {
        fileio_tidyup();
        world_tidyup();
        symbol_tidyup();
    }

    // A folder of the test's own for the records the methods read and write.
    sFolder* RecordFolder() {
        // The empty file brings the folder W into being before fileio_define_dir is given its
        // name.
        mTemp.Write("W/.keep", "");
        mBase = fileio_define_path(mTemp.Path().string().c_str());
        return fileio_define_dir("W", mBase);
    }
    // gtest builds a new fixture for each test, so records of one test are not seen by another.
    // The folder outlives TearDown, which closes down file access first.
    cTempDir mTemp;
    sBase_path* mBase = nullptr;
};

// A method is a plain function pointer and can capture nothing, so echo_default leaves the
// selector it was given here.
intptr_t last_default_selector = 0;
// The 77 cannot be mistaken for the 0 of a send that reached no method.
intptr_t echo_default(int32_t, intptr_t selector, intptr_t) {
    last_default_selector = selector;
    return 77;
}
// Only serves as a function to register; no test here sends to it.
intptr_t answer_five(int32_t, intptr_t, intptr_t) {
    return 5;
}

TEST_F(WorldClassTest, MethodNumbersAreSharedAndArityMustAgree) {
    world_start();
    sWorld_class* base = world_find_class("Base");
    sWorld_class* thing = world_find_class("World");
    sWorld_class* mobile = world_find_class("Mobile");
    ASSERT_TRUE(base && thing && mobile);
    EXPECT_STREQ(mobile->name, "Mobile");
    EXPECT_EQ(mobile->parent, thing);
    EXPECT_EQ(thing->record_size, kWorldClassRecord);

    // One number per selector in every class; a subclass starts with its parent's methods.
    const int32_t create = int32_t(getsym("create")->method.value);
    // Numbers are given out from 1, so a value above 0 means that the selector has been
    // registered.
    EXPECT_GT(create, 0);
    EXPECT_EQ(thing->methods[create], base->methods[create]);
    EXPECT_EQ(mobile->methods[create], base->methods[create]);
    const int32_t reset = int32_t(getsym("reset")->method.value);
    // Mobile has a reset of its own, which replaces the inherited entry at the same number in its
    // table only.
    EXPECT_NE(mobile->methods[reset], thing->methods[reset]);

    // Arity belongs to the selector and not to the class: "reset" already has 1, so declaring it
    // with 2 stops the process.
    auto inconsistent = StopMessageOf([&] { world_add_method(mobile, "reset", 2, answer_five); });
    ASSERT_TRUE(inconsistent.has_value());
    EXPECT_EQ(*inconsistent, "Inconsistent method declaration Mobile reset arity=2, was 1");

    // A method given to a class other than the last one made is logged as a possible error.
    debug_log_clear();
    // Mobile is the last class world_start made, so adding to World draws the warning, but the
    // call still returns. The log was cleared just before, so the last line is this call's.
    world_add_method(thing, "glow", 1, answer_five);
    const auto lines = debug_log_recent();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().channel, "WORLD");
    EXPECT_EQ(lines.back().text,
              "Possible error: recently registered Mobile. but setting glow for World");
}

TEST_F(WorldClassTest, The600thSelectorStopsTheProcess) {
    // world_start is left out here: the built-in selectors would take numbers, and "m1" would no
    // longer get 1.
    sWorld_class* made = world_new_class(kWorldClassRecord, "Many", 8, nullptr);
    // The numbers 1 to 599 are handed out in order, one for each new name; the next new name finds
    // no number left.
    for (int32_t i = 1; i <= 599; ++i)
        EXPECT_EQ(world_add_method(made, ("m" + std::to_string(i)).c_str(), 1, answer_five), i);
    auto full = StopMessageOf([&] { world_add_method(made, "m600", 1, answer_five); });
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(*full, "Too many methods declared");
}

TEST_F(WorldClassTest, SendsReachOnlyLiveObjectsWithTheRightArity) {
    world_start();
    sWorld_class* mobile = world_find_class("Mobile");
    // The system creates no objects: every send answers 0.
    EXPECT_EQ(world_highest_id(), 1);
    EXPECT_EQ(world_send(1, getsym("video_silent")), 0);

    const int32_t id = world_create_object(mobile);
    ASSERT_EQ(id, 1);
    sWorld_mobile* data = static_cast<sWorld_mobile*>(world_object_data(id));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->flags, kWorldMobileReset);  // the reset ran on creation
    // The pointer leads into the object's own record, so a plain byte copy of a record would still
    // point at the matrix of the first.
    EXPECT_EQ(data->orientation, &data->matrix);

    // Arity counts the object itself: world_send fits arity 1 and world_send_arg arity 2, so "hit"
    // with 3 fits neither. "detaching" answers with its argument, so 42 shows that the argument
    // arrived.
    const struct {
        const char* why;
        int32_t id;
        const char* selector;
        bool with_argument;
        intptr_t result;
    } kCases[] = {
        {"plain send", id, "video_silent", false, 1},
        {"id 0", 0, "video_silent", false, 0},
        {"above the highest id", id + 1, "video_silent", false, 0},
        {"no method number", id, "never_registered", false, 0},
        {"arity 1 sent with an argument", id, "video_silent", true, 0},
        {"arity 2 with its argument", id, "detaching", true, 42},
        {"arity 2 without", id, "detaching", false, 0},
        {"arity 3 never by send", id, "hit", true, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        const intptr_t result = c.with_argument ? world_send_arg(c.id, getsym(c.selector), 42)
                                                : world_send(c.id, getsym(c.selector));
        EXPECT_EQ(result, c.result);
    }

    // Without a method of its own the class's "default_method_1" runs, given the selector,
    // when its arity is one more than the send's.
    sWorld_class* quiet = world_new_class(kWorldClassRecord, "Quiet", 8, world_find_class("Base"));
    // A null function still gives "ping" its number and arity 1, but leaves the class with nothing
    // of its own to run, which is what brings in the default.
    world_add_method(quiet, "ping", 1, nullptr);
    world_add_method(quiet, "default_method_1", 2, echo_default);
    const int32_t other = world_create_object(quiet);
    ASSERT_GT(other, id);
    EXPECT_EQ(world_send(other, getsym("ping")), 77);
    EXPECT_EQ(last_default_selector, reinterpret_cast<intptr_t>(getsym("ping")));
    EXPECT_EQ(world_send_arg(other, getsym("detaching"), 3), 0);  // arity 2 + 1 is not 2

    // Calls to a parent class's method.
    EXPECT_EQ(world_class_call(world_find_class("World"), id, getsym("detaching"), 9), 9);
}

TEST_F(WorldClassTest, AttachDetachAndKillKeepTheirListsOnce) {
    world_start();
    sWorld_class* thing = world_find_class("World");
    const int32_t a = world_create_object(thing);
    const int32_t b = world_create_object(thing);
    auto flags = [](int32_t id) {
        return static_cast<sWorld_thing*>(world_object_data(id))->flags;
    };
    world_send(a, getsym("attach"));
    // Attaching a second time must leave the object as if attached once, so that the single detach
    // below clears it.
    world_send(a, getsym("attach"));
    world_send(b, getsym("attach"));
    world_send(a, getsym("kill"));
    // Killing only marks an attached object as changed; it stays attached until the detach, which
    // clears both flags and leaves b alone.
    EXPECT_EQ(flags(a), kWorldAttached | kWorldChanged);
    world_send(a, getsym("detach"));
    EXPECT_EQ(flags(a), 0);
    EXPECT_EQ(flags(b), kWorldAttached);
    world_send(a, getsym("remove"));
    // After "remove" the id leads to no record, so a pointer fetched earlier must not be used.
    EXPECT_EQ(world_object_data(a), nullptr);
}

TEST_F(WorldClassTest, RandomSequenceAndPercent) {
    world_random_reset();
    // Each number is the last one times 1664525 plus 1013904223, modulo 2 to the 32nd. A reset
    // puts the state at 0, so the first number is the added constant itself.
    EXPECT_EQ(world_random(), 1013904223u);
    EXPECT_EQ(world_random(), 1013904223u * 1664525u + 1013904223u);
    for (int i = 0; i < 10000; ++i) {
        const int32_t percent = world_random_percent();
        ASSERT_GE(percent, 0);
        ASSERT_LE(percent, 99);
    }
}

TEST_F(WorldClassTest, DistanceFromTheForwardAxis) {
    sMatrix identity;
    matrix_identity(&identity);
    const sVector origin{1000, 2000, 3000};
    sVector point{1010, 2000, 3100};  // 10 to the side, 100 ahead
    // With the identity matrix forward is +z. The point is moved to the foot of its perpendicular
    // on the axis, (1000, 2000, 3100), and the answer is the 10 units it lay to the side.
    EXPECT_EQ(world_distance_from_axis(&origin, &identity, &point, 1000), 10);
    EXPECT_EQ(point, (sVector{1000, 2000, 3100}));

    sVector far{1000, 2000, 9000};
    // The point lies on the axis but 6000 ahead, past the limit of 1000: the answer is -1 and the
    // point is left as it was.
    EXPECT_EQ(world_distance_from_axis(&origin, &identity, &far, 1000), -1);
    EXPECT_EQ(far, (sVector{1000, 2000, 9000}));
}

// The records the state methods write read back into another object of the class.
TEST_F(WorldClassTest, StateRecordsRoundTrip) {
    world_start();
    sFolder* folder = RecordFolder();
    ASSERT_NE(folder, nullptr);

    sWorld_class* mobile = world_find_class("Mobile");
    const int32_t id = world_create_object(mobile);
    auto* data = static_cast<sWorld_mobile*>(world_object_data(id));
    data->position = {-5, 70000, 12};
    data->name = getsym("Hawk");
    data->flags = 0x41;
    matrix_rotate_y(&data->matrix, 4096);
    data->radius = 300;
    data->centre_height = -20;
    data->saved = 9;
    // The values run from -30 to 69 in steps of 11, so a lost sign or an entry in the wrong place
    // shows in the comparison below.
    for (int i = 0; i < 10; ++i) data->values[i] = i * 11 - 30;

    sFile* out = sfopen(folder, "STATE.TXT", "w");
    ASSERT_NE(out, nullptr);
    ASSERT_NE(world_send_arg(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), 0);
    // Closing the file puts its buffered text on disk before it is read back.
    sfclose(out);
    const std::string text = mTemp.Read("W/STATE.TXT");
    EXPECT_EQ(text.substr(0, text.find('\n')), "Mobile Hawk");

    // The reader takes up after the class name, as the caller that made the object leaves it.
    const int32_t copy = world_create_object(mobile);
    sFile* in = sfopen(folder, "STATE.TXT", "r");
    char word[33];
    // Takes the word "Mobile" off the file, so that load_state starts at the object's name.
    ASSERT_TRUE(sfscan_word(in, word, sizeof word));
    ASSERT_NE(world_send_arg(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), 0);
    sfclose(in);
    auto* read = static_cast<sWorld_mobile*>(world_object_data(copy));
    EXPECT_EQ(read->position, data->position);
    EXPECT_EQ(read->name, getsym("Hawk"));
    // Loading also gives the name's symbol an object as its value, besides storing the symbol in
    // the record.
    EXPECT_EQ(getsym("Hawk")->value.tag, CELL_OBJECT);
    EXPECT_EQ(std::memcmp(read->matrix.r, data->matrix.r, sizeof data->matrix.r), 0);
    EXPECT_EQ(read->radius, 300);
    EXPECT_EQ(read->centre_height, -20);
    EXPECT_EQ(read->saved, 9);
    EXPECT_EQ(std::memcmp(read->values, data->values, sizeof data->values), 0);
    // Only this bit is looked at, because loading sets it whatever flags were saved.
    EXPECT_EQ(read->flags & kWorldAttached, kWorldAttached);  // loading attaches
}

// World file records: a body that is missing, cut off or longer than 1024 characters stops
// the process; one that closes is handed to "fd_read".
TEST_F(WorldClassTest, WorldFileRecordBodies) {
    world_start();
    sFolder* folder = RecordFolder();
    ASSERT_NE(folder, nullptr);
    sWorld_class* thing = world_find_class("World");
    // The body ends at the parenthesis that matches the first one, so the inner pair in "nested
    // body" must not end it. The limit counts the characters between the outer pair: 1024 pass and
    // 1025 stop.
    const struct {
        const char* why;
        std::string record;
        bool stops;
    } kCases[] = {
        {"nested body", "1.50 -2.00 3.25 90 0 0 nil ( a (b c) d )\n", false},
        {"no body", "1.50 -2.00 3.25 90 0 0 nil\n", true},
        {"cut off", "1.50 -2.00 3.25 90 0 0 nil ( a (b c d\n", true},
        {"too long", "0 0 0 0 0 0 nil (" + std::string(1025, 'x') + ")\n", true},
        {"just fits", "0 0 0 0 0 0 nil (" + std::string(1024, 'x') + ")\n", false},
        {"bad number", "one 0 0 0 0 0 nil ( )\n", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        mTemp.Write("W/OBJ.WLD", c.record);
        const int32_t id = world_create_object(thing);
        ASSERT_GT(id, 0);
        sFile* in = sfopen(folder, "OBJ.WLD", "r");
        ASSERT_NE(in, nullptr);
        auto message = StopMessageOf(
            [&] { world_send_arg(id, getsym("file_read"), reinterpret_cast<intptr_t>(in)); });
        if (c.stops) {
            ASSERT_TRUE(message.has_value());
            // Every case makes a new object, so the id in the message is filled in at run time.
            EXPECT_EQ(*message,
                      "Error during World file read (object id = " + std::to_string(id) + ")");
        } else {
            EXPECT_FALSE(message.has_value());
            sfclose(in);
        }
        // Clears the object away after a stopped read too, so that no half-read one is left for
        // the next case.
        world_send(id, getsym("destroy"));
        world_send(id, getsym("remove"));
    }

    // A shape word is read into 32 characters at most: the rest never overruns the record.
    mTemp.Write("W/OBJ.WLD", "0 0 0 0 0 0 " + std::string(200, 'S') + " ( )\n");
    const int32_t shaped = world_create_object(thing);
    sFile* shaped_in = sfopen(folder, "OBJ.WLD", "r");
    auto unknown = StopMessageOf([&] {
        world_send_arg(shaped, getsym("file_read"), reinterpret_cast<intptr_t>(shaped_in));
    });
    ASSERT_TRUE(unknown.has_value());
    // The message quotes 32 of the 200 letters, which shows where the word was cut.
    EXPECT_EQ(*unknown, "Shape " + std::string(32, 'S') + " - not in project directory\n");
    sfclose(shaped_in);

    // Position in metres and whole degrees; the object is attached by "fd_read".
    mTemp.Write("W/OBJ.WLD", "1.50 -2.00 3.25 0 90 0 nil ( )\n");
    const int32_t id = world_create_object(thing);
    sFile* in = sfopen(folder, "OBJ.WLD", "r");
    world_send_arg(id, getsym("file_read"), reinterpret_cast<intptr_t>(in));
    sfclose(in);
    auto* data = static_cast<sWorld_thing*>(world_object_data(id));
    // Positions are kept in 1024ths of a metre: 1.50 * 1024 = 1536, -2.00 * 1024 = -2048 and 3.25
    // * 1024 = 3328.
    EXPECT_EQ(data->position, (sVector{1536, -2048, 3328}));
    EXPECT_EQ(data->flags & kWorldAttached, kWorldAttached);
    // The word "nil" stands for no shape and is not looked up as a shape's name.
    EXPECT_EQ(data->shape, nullptr);

    sFile* out = sfopen(folder, "OUT.WLD", "w");
    world_send_arg(id, getsym("file_write"), reinterpret_cast<intptr_t>(out));
    sfclose(out);
    // The position and angles come back as they were read, but an empty body is written with two
    // spaces, so the text is not the same byte for byte.
    EXPECT_EQ(mTemp.Read("W/OUT.WLD"), "1.50 -2.00 3.25 0 90 0 nil (  )\n");
}

}  // namespace
