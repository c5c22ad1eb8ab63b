// Figures no aircraft can have are refused at load, by file and figure, and the state's
// finiteness test reads only its float fields.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Plugins/AeroTable/FlightHarness.h"

namespace {

// Runs a whole load with a work area and flight state that are thrown away, so a test sees only
// the record and the result, 0 for success.
int32_t LoadRecord(cMemorySource& files, sAirframeData* af) {
    sTableWork work;
    sFlightState state{};
    return LoadAirframe(files, af, &work, &state);
}

// Replaces the first occurrence of from in a stored file. The text must be present, or a case
// would load the untouched file. A failed ASSERT leaves only this helper, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE.
void EditFile(cMemorySource& files, const char* name, const std::string& from,
              const std::string& to) {
    std::string text;
    ASSERT_TRUE(files.Read(name, &text));
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    files.Put(name, text);
}

TEST(AeroTableBounds, TheAuthoredAircraftLieInsideEveryBound) {
    for (const sAircraftFigures* craft : {&AircraftP51(), &AircraftZelt()}) {
        SCOPED_TRACE(craft->name);
        cMemorySource files = AircraftFiles(*craft);
        auto af = std::make_unique<sAirframeData>();
        ASSERT_EQ(LoadRecord(files, af.get()), 0);
        sFigureProblem problem;
        // The problem is filled in for a figure that is out of bounds, so its name is printed only
        // when this check fails.
        EXPECT_FALSE(AirframeFigureOutside(*af, &problem)) << problem.figure;
    }
}

// Each broken figure fails the load, says which file and which figure, and leaves no binary
// record behind for a later load to fly.
TEST(AeroTableBounds, FiguresNoAircraftHasAreRefusedByFileAndFigure) {
    // The wing area of 3e38 is still a finite float, just under the largest of about 3.4e38, so a
    // test for finiteness alone would let it pass. The others cover a merely huge value, zero, a
    // negative span and an entry of a separate table file.
    const struct {
        const char* file;
        const char* from;
        const char* to;
        const char* named;  // in the message
        const char* fileNamed;
    } kCases[] = {
        {"FM.dat", "235 0 (wing area", "3e38 0 (wing area", "wing area", "FM.dat"},
        {"FM.dat", "235 0 (wing area", "1e12 0 (wing area", "wing area", "FM.dat"},
        {"FM.dat", "235 0 (wing area", "0 0 (wing area", "wing area", "FM.dat"},
        {"FM.dat", "37 (span", "-37 (span", "wing span", "FM.dat"},
        {"LIFTIN.TBL", "0.03664447", "1e30", "inner lift table", "LIFTIN.TBL"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.to);
        // Each case starts from fresh files, so only one figure is wrong at a time.
        cMemorySource files = AircraftFiles(AircraftP51());
        ASSERT_NO_FATAL_FAILURE(EditFile(files, c.file, c.from, c.to));
        auto af = std::make_unique<sAirframeData>();
        testing::internal::CaptureStderr();
        const int32_t result = LoadRecord(files, af.get());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 2);
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        EXPECT_NE(said.find(c.fileNamed), std::string::npos) << said;
        EXPECT_FALSE(files.Has("FM.bdr"));
    }
}

TEST(AeroTableBounds, InertiaWeightAndThrustOutsideTheirRangesAreNamed) {
    cMemorySource files = AircraftFiles(AircraftP51());
    // One good record is loaded and then copied for each case, so the figure that spoil changes is
    // the only one that can be named.
    auto good = std::make_unique<sAirframeData>();
    ASSERT_EQ(LoadRecord(files, good.get()), 0);
    // These figures are spoiled in memory, past the text files. The last two are infinity and NaN;
    // NaN compares false with every bound, so a plain test for below or above the range would not
    // catch it.
    const struct {
        const char* named;
        void (*spoil)(sAirframeData&);
    } kCases[] = {
        {"pitch inertia", [](sAirframeData& af) { af.iyy = 0.0f; }},
        {"roll-yaw inertia product", [](sAirframeData& af) { af.ixz = 1e20f; }},
        {"empty weight", [](sAirframeData& af) { af.emptyWeightLb = 1e9f; }},
        {"jet thrust table",
         [](sAirframeData& af) { af.jetThrust[5] = std::numeric_limits<float>::infinity(); }},
        {"Mach table",
         [](sAirframeData& af) { af.machDrag[3] = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.named);
        auto af = std::make_unique<sAirframeData>(*good);
        c.spoil(*af);
        sFigureProblem problem;
        ASSERT_TRUE(AirframeFigureOutside(*af, &problem));
        const std::string text = AirframeFigureText(problem, "FM.dat");
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
    }
}

// A binary record written before a bound existed, or damaged, is refused the same way.
TEST(AeroTableBounds, ABinaryRecordWithABrokenFigureIsRefused) {
    cMemorySource files = AircraftFiles(AircraftP51());
    auto af = std::make_unique<sAirframeData>();
    ASSERT_EQ(LoadRecord(files, af.get()), 0);
    // The record was loaded whole and in bounds, so the wing area is its only fault.
    af->wingArea = 3e38f;
    ASSERT_TRUE(files.Write("FM.bdr", af.get(), sizeof *af));
    // With the text file gone the load has only the binary record to go by, and the message must
    // name FM.bdr instead of FM.dat.
    files.Remove("FM.dat");
    testing::internal::CaptureStderr();
    EXPECT_NE(LoadRecord(files, af.get()), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("FM.bdr"), std::string::npos) << said;
    EXPECT_NE(said.find("wing area"), std::string::npos) << said;
}

// The whole-number fields of the state are not floats: any value there, a -1 sentinel
// included, is finite; every float field that is not a number is found.
TEST(AeroTableState, OnlyFloatFieldsDecideWhetherTheStateIsFinite) {
    struct sSpan {
        size_t offset, bytes;
    };
// Takes offset and size from the field itself, so the list below follows the structure when fields
// move or grow.
#define SPAN(field)                                                \
    sSpan {                                                        \
        offsetof(sFlightState, field), sizeof(sFlightState::field) \
    }
    // Every field that is not a float has to be listed. One left out is taken for a float, and the
    // last loop then fails at its byte offset.
    const sSpan kIntegers[] = {
        SPAN(work0),   SPAN(work116), SPAN(work204), SPAN(stallState),   SPAN(engineRunning),
        SPAN(work372), SPAN(work384), SPAN(work548), SPAN(work572),      SPAN(contactMask),
        SPAN(work580), SPAN(work624), SPAN(work648), SPAN(wheelContact), SPAN(highGear),
        SPAN(work816), SPAN(work824),
    };
#undef SPAN
    // The state is handled as a row of 4-byte words, which relies on its fields being whole
    // multiples of 4 bytes.
    constexpr size_t kWords = sizeof(sFlightState) / 4;
    std::vector<bool> integer(kWords, false);
    // Marks every word a field covers: 12 bytes at offset 40 mark words 10, 11 and 12.
    for (const sSpan& span : kIntegers)
        for (size_t b = span.offset; b < span.offset + span.bytes; b += 4) integer[b / 4] = true;

    sFlightState all{};
    std::vector<uint32_t> words(kWords);
    for (size_t i = 0; i < kWords; ++i) {
        // The same bits are -1 as an integer and NaN as a float. Float words stay 0, so only a
        // check that reads an integer field as a float can fail.
        if (integer[i]) words[i] = 0xFFFFFFFFu;  // -1
    }
    std::memcpy(&all, words.data(), sizeof all);
    EXPECT_TRUE(WholeStateFinite(all)) << "a -1 in a whole-number field read as not a number";

    for (size_t i = 0; i < kWords; ++i) {
        // A quiet NaN, plus infinity and minus infinity, as the bits of a 32-bit float.
        for (uint32_t bits : {0x7FC00000u, 0x7F800000u, 0xFF800000u}) {
            // A fresh zero state each time, so the word written is the only one that can decide
            // the answer.
            sFlightState s{};
            std::memcpy(reinterpret_cast<unsigned char*>(&s) + 4 * i, &bits, 4);
            EXPECT_EQ(WholeStateFinite(s), bool(integer[i])) << "word at byte " << 4 * i;
        }
    }
}

// A -1 written into a whole-number field between steps does not roll the flight back.
TEST(AeroTableState, AMinusOneSentinelDoesNotRollTheStateBack) {
    cTestFlight flight(AircraftP51());
    ASSERT_TRUE(flight.Start(3000.0f));
    for (int i = 0; i < 10; ++i) flight.Step(0.033f);
    // Read as floats these would be NaN, and a check that did so would make the next step restore
    // an earlier state.
    flight.s->work204 = -1;
    flight.s->stallState = -1;
    const float before = flight.s->position[0];
    for (int i = 0; i < 10; ++i) flight.Step(0.033f);
    EXPECT_NE(flight.s->position[0], before);
    // A restored state would bring back the value from before the write, so the surviving -1 shows
    // that no rollback took place.
    EXPECT_EQ(flight.s->work204, -1) << "the state was taken back to an older one";
}

}  // namespace
