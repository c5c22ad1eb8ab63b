/*
 * Builds the list of particle emitters and writes it out as text. Burst and Stream make the two
 * basic kinds of emitter, WithLight and Lasting change a few fields on a copy, and DefaultEffects
 * gathers the results into one list. SaveEffectData hands that list to EffectFileText and puts the
 * text on disk. The colour tables are vectors filled during static initialisation, so
 * DefaultEffects must not run from another file's static initialiser, where they may still be
 * empty.
 */
#include "Tools/DataKit/EffectTables.h"

#include <fstream>
#include <sstream>

namespace {

// Colours over a life: bright at birth, fading to nothing.
const std::vector<sEffectColour> kFireball = {{0.0, 255, 250, 200, 255},
                                              {0.15, 255, 180, 60, 230},
                                              {0.5, 150, 70, 30, 150},
                                              {1.0, 50, 45, 40, 0}};
// As in the other tables here, the stops run in rising order from 0.0 to 1.0 and the last one has
// alpha 0, so a sprite has faded out by the time its life ends instead of popping away.
const std::vector<sEffectColour> kDarkSmoke = {
    {0.0, 70, 65, 60, 200}, {0.6, 55, 55, 55, 120}, {1.0, 60, 60, 60, 0}};
const std::vector<sEffectColour> kGreySmoke = {{0.0, 150, 150, 150, 170}, {1.0, 190, 190, 190, 0}};
const std::vector<sEffectColour> kFlames = {
    {0.0, 255, 230, 120, 240}, {0.5, 240, 110, 30, 180}, {1.0, 90, 40, 20, 0}};
const std::vector<sEffectColour> kFlash = {{0.0, 255, 255, 200, 255}, {1.0, 255, 170, 60, 0}};
const std::vector<sEffectColour> kSpray = {{0.0, 235, 245, 255, 220}, {1.0, 210, 225, 240, 0}};
const std::vector<sEffectColour> kFoam = {{0.0, 240, 245, 250, 190}, {1.0, 220, 230, 240, 0}};
// The middle stop drops the alpha early and leaves a long faint tail: with the wake's life of 25
// s, 0.25 falls 6.25 s after birth, when alpha is down from 200 to 120.
const std::vector<sEffectColour> kWakeFoam = {
    {0.0, 240, 245, 250, 200}, {0.25, 225, 235, 245, 120}, {1.0, 205, 220, 235, 0}};
const std::vector<sEffectColour> kDust = {{0.0, 140, 115, 80, 210}, {1.0, 160, 140, 110, 0}};

// A one-off puff: the particles come from count, while rate keeps its default of 0. The spread
// also stays at the default 180 degrees and the rise at 0.
sEffectLines Burst(const std::string& name, int count, double lifeS, double speedMs,
                   double sizeStartM, double sizeEndM, std::vector<sEffectColour> colours) {
    sEffectLines e;
    e.name = name;
    e.count = count;
    e.lifeS = lifeS;
    // Must not be 0, which would mean an emitter that runs until it is stopped.
    e.durationS = 0.1;
    e.speedMs = speedMs;
    e.sizeStartM = sizeStartM;
    e.sizeEndM = sizeEndM;
    e.colours = std::move(colours);
    return e;
}

// A steady source: rate feeds it, and durationS keeps its default of 0, so it runs until stopped.
// Use Lasting to give it another duration.
sEffectLines Stream(const std::string& name, double rate, double lifeS, double speedMs,
                    double spreadDeg, double riseMs, double sizeStartM, double sizeEndM,
                    std::vector<sEffectColour> colours) {
    sEffectLines e;
    e.name = name;
    e.count = 1;
    e.rate = rate;
    e.lifeS = lifeS;
    e.speedMs = speedMs;
    e.spreadDeg = spreadDeg;
    e.riseMs = riseMs;
    e.sizeStartM = sizeStartM;
    e.sizeEndM = sizeEndM;
    e.colours = std::move(colours);
    return e;
}

// Takes the emitter by value, so it can wrap a Burst or Stream call directly and leaves a named
// emitter passed to it unchanged. Without the light flag set here EffectFileText would leave the
// LIGHT line out.
sEffectLines WithLight(sEffectLines e, int r, int g, int b, int shift) {
    e.light = true;
    e.lightRed = r;
    e.lightGreen = g;
    e.lightBlue = b;
    e.lightReachShift = shift;
    return e;
}

sEffectLines Lasting(sEffectLines e, double durationS) {
    e.durationS = durationS;
    return e;
}

}  // namespace

// Numbers go through the stream's default formatting, which drops trailing zeros and keeps six
// significant digits: 25.0 is written as 25 and 0.06 as 0.06. Names are written as they are, so a
// line break in one would split its line.
std::string EffectFileText(const std::vector<sEffectLines>& effects) {
    std::ostringstream out;
    out << "; Effects: one emitter for each effect name.\n";
    for (const sEffectLines& e : effects) {
        out << "EFFECT: " << e.name << "\n";
        out << "SPRITE: " << (e.round ? "ROUND" : "SQUARE") << "\n";
        out << "COUNT: " << e.count << "\n";
        out << "RATE: " << e.rate << "\n";
        out << "LIFE: " << e.lifeS << "\n";
        out << "DURATION: " << e.durationS << "\n";
        out << "SPEED: " << e.speedMs << "\n";
        out << "SPREAD: " << e.spreadDeg << "\n";
        out << "RISE: " << e.riseMs << "\n";
        out << "SIZE: " << e.sizeStartM << " " << e.sizeEndM << "\n";
        // One line for each stop, in table order; an emitter without colours gets no COLOUR line.
        for (const sEffectColour& c : e.colours)
            out << "COLOUR: " << c.at << " " << c.red << " " << c.green << " " << c.blue << " "
                << c.alpha << "\n";
        // The LIGHT line is optional: its absence is what marks an emitter without a light.
        if (e.light)
            out << "LIGHT: " << e.lightRed << " " << e.lightGreen << " " << e.lightBlue << " "
                << e.lightReachShift << "\n";
        // Closes the block, since the number of COLOUR and LIGHT lines before it varies.
        out << "END\n";
    }
    return out.str();
}

// Builds a fresh list on each call. The names are the keys of the file, so a new entry needs a
// name that is not used yet.
std::vector<sEffectLines> DefaultEffects() {
    std::vector<sEffectLines> all;
    // Explosions: a fireball with its light, then a pall of smoke.
    for (const char* family : {"AIRCRAFT", "GROUND", "BUILDING", "NAVAL"}) {
        // Held as a std::string so that the == tests below compare the letters; on the bare const
        // char* they would compare addresses.
        const std::string f = family;
        // Scales speed and sizes but not counts, rates or lives. An explosion has speed 25 and
        // grows from 2 to 9 m for AIRCRAFT, speed 45 and 3.6 to 16.2 m for GROUND and BUILDING,
        // and speed 62.5 and 5 to 22.5 m for NAVAL.
        const double scale = f == "AIRCRAFT" ? 1.0 : f == "NAVAL" ? 2.5 : 1.8;
        all.push_back(
            WithLight(Burst(f + "_EXPLOSION", 60, 1.6, 25 * scale, 2 * scale, 9 * scale, kFireball),
                      255, 170, 80, 15));
        all.push_back(
            Lasting(Stream(f + "_FIRE", 25, 2.0, 2, 25, 6, 1.5 * scale, 4 * scale, kFlames), 0));
        all.push_back(Stream(f + "_SMOLDER", 6, 6.0, 1, 30, 4, 2 * scale, 10 * scale, kDarkSmoke));
    }
    all.push_back(Burst("AIRCRAFT_DEAD", 30, 1.2, 18, 1.5, 6, kFireball));
    all.push_back(Stream("AIRCRAFT_SMOKE", 30, 3.0, 0.5, 40, 1, 0.8, 5, kDarkSmoke));
    all.push_back(Burst("AIRCRAFT_HITOCCUPANT", 6, 0.25, 8, 0.3, 0.6, kFlash));
    all.push_back(Burst("AIRCRAFT_HITGROUND", 25, 1.5, 10, 1, 4, kDust));
    all.push_back(Burst("AIRCRAFT_HITWATER", 30, 1.5, 14, 1, 4, kSpray));
    all.push_back(
        WithLight(Burst("AIRCRAFT_CRASHGROUND", 70, 2.0, 22, 2, 10, kFireball), 255, 160, 70, 15));
    all.push_back(Burst("AIRCRAFT_CRASHWATER", 60, 2.0, 20, 2, 8, kSpray));
    all.push_back(
        WithLight(Burst("AIRCRAFT_CRASHAIR", 60, 1.8, 28, 2, 9, kFireball), 255, 170, 80, 15));
    all.push_back(Burst("AIRCRAFT_CRASHDROPWING", 12, 1.0, 6, 0.6, 2, kDarkSmoke));
    // Rounds landing: a spark on a target, dust on the ground, a spout on water.
    all.push_back(Burst("PROJECTILE_HITOCCUPANT", 4, 0.2, 6, 0.3, 0.5, kFlash));
    all.push_back(Burst("PROJECTILE_HITGROUND", 6, 0.8, 5, 0.4, 1.5, kDust));
    all.push_back(Burst("PROJECTILE_HITWATER", 8, 0.8, 7, 0.3, 1.2, kSpray));
    // Weapons firing: the flashes follow the firer; a rocket leaves a trail.
    all.push_back(Burst("MUZZLEFLASH", 2, 0.06, 0, 0.3, 0.5, kFlash));
    all.push_back(WithLight(Burst("FLAKFLASH", 3, 0.1, 0, 0.8, 1.5, kFlash), 255, 220, 150, 13));
    all.push_back(Lasting(Stream("ROCKETTRAIL", 40, 1.5, 0.5, 180, 0.5, 0.3, 2, kGreySmoke), 0));
    // Ships under way: the wake astern, the bow wave ahead. Foam is left where it is made, so a
    // moving ship draws a trail that widens as it fades; it is barely thrown, so it stays on the
    // water. A sprite shows only above the water it stands in: the foam stays low, yet is born
    // large enough to show right at the stern.
    const sEffectLines wake = Stream("WAKE", 6, 25.0, 0.4, 90, 0, 3, 7, kWakeFoam);
    all.push_back(wake);
    all.push_back(Stream("BOWWAVE", 8, 3.0, 0.6, 90, 0, 1.2, 3.5, kFoam));
    for (int i = 1; i <= 5; ++i) {
        // A copy, so that renaming it leaves the shared wake as it was; UNDERWAY1 to UNDERWAY5
        // differ from WAKE in name alone.
        sEffectLines underway = wake;
        underway.name = "UNDERWAY" + std::to_string(i);
        all.push_back(underway);
    }
    // A parachutist coming down.
    all.push_back(Burst("PERSON_LANDED", 8, 1.0, 2, 0.3, 1.2, kDust));
    all.push_back(Burst("PERSON_SPLASH", 12, 1.0, 4, 0.3, 1.0, kSpray));
    return all;
}

bool SaveEffectData(const std::filesystem::path& folder) {
    std::error_code error;
    // The error_code form keeps a failure from throwing. Its result is not looked at, because the
    // open below fails if the folder is still missing.
    std::filesystem::create_directories(folder, error);
    // Binary mode keeps each line end a single "\n" on Windows too.
    std::ofstream out(folder / "EFFECTS.TXT", std::ios::binary);
    if (!out) return false;
    out << EffectFileText(DefaultEffects());
    return bool(out);
}
