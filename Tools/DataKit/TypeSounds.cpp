#include "Tools/DataKit/TypeSounds.h"

#include <string>

namespace {

// Engines and explosions carry to aircraft flying nearby, as far as the host's sound stage
// lets a loop (250 m) or a single sound (750 m) be heard: a sound started farther out would
// take a channel in silence. The rest is heard close to the aircraft, in practice by its own
// pilot.
constexpr double kEngineRangeM = 250;
constexpr double kExplosionRangeM = 750;
constexpr double kAirframeRangeM = 100;
constexpr double kPersonRangeM = 300;

sOccSound Plain(const char* key, const char* file, bool loop, double rangeM) {
    sOccSound s;
    s.key = key;
    s.waveFile = file;
    s.loop = loop;
    s.folder = kSoundFolder;
    s.rangeM = rangeM;
    // An engine's running loop is pitched from it; the other sounds play at their own rate.
    s.frequencyHz = kEngineSoundRateHz;
    return s;
}

}  // namespace

void AddAircraftSounds(cOccWriter* occ, const std::vector<sEngineSoundFiles>& engines) {
    for (size_t e = 0; e < engines.size(); ++e) {
        const std::string n = e == 0 ? "" : std::to_string(e + 1);
        const sEngineSoundFiles& engine = engines[e];
        // The starting and stopping sounds play once: the engine runs when the first has
        // finished and falls silent when the second has.
        occ->Sound(Plain(("ENGINESTARTING" + n).c_str(), engine.start, false, kEngineRangeM));
        occ->Sound(Plain(("ENGINERUNNING" + n).c_str(), engine.run, true, kEngineRangeM));
        occ->Sound(Plain(("ENGINESTOPPING" + n).c_str(), engine.stop, false, kEngineRangeM));
    }
    occ->Sound(Plain("FLAPS", "FLAPMOTR.WAV", false, kAirframeRangeM));
    occ->Sound(Plain("FLAPKLUNK", "FLAPKLNK.WAV", false, kAirframeRangeM));
    occ->Sound(Plain("GS", "GSTRAIN.WAV", false, kAirframeRangeM));
    occ->Sound(Plain("GEARBUFFET", "GEARBUFT.WAV", true, kAirframeRangeM));
    occ->Sound(Plain("GEARINTERNAL", "GEARINT.WAV", true, kAirframeRangeM));
    occ->Sound(Plain("SKID", "SKID.WAV", false, kAirframeRangeM));
    occ->Sound(Plain("BRAKESQUEAL", "BRKSQUEL.WAV", true, kAirframeRangeM));
    occ->Sound(Plain("DIVESCREECH", "DIVESCRC.WAV", true, kAirframeRangeM));
    occ->Sound(Plain("ENGINEHIT", "ENGHIT.WAV", false, kAirframeRangeM));
    occ->Sound(Plain("ENEMY", "ENEMY.WAV", false, kAirframeRangeM));
    AddExplosionSound(occ);
}

void AddAircraftTypeSounds(const std::string& typeName, cOccWriter* occ) {
    if (typeName == "VB7") return AddAircraftSounds(occ, {kTwinEngineSounds, kTwinEngine2Sounds});
    if (typeName == "ZELT") return AddAircraftSounds(occ, {kRadialEngineSounds});
    AddAircraftSounds(occ, {kInlineEngineSounds});
}

void AddDamagePointSounds(cOccWriter* occ, const std::string& pointName) {
    const char* file = "PARTGONE.WAV";  // a control surface or flap torn away
    if (pointName.rfind("ENG", 0) == 0) file = "ENGHIT.WAV";
    if (pointName.rfind("GUN", 0) == 0) file = "GUNJAM.WAV";
    occ->Sound(Plain(pointName.c_str(), file, false, kAirframeRangeM));
    // Played at each listener's own position, so it is heard whatever the range.
    occ->Sound(Plain((pointName + "IMHIT").c_str(), "RADIOHIT.WAV", false, kAirframeRangeM));
}

void AddExplosionSound(cOccWriter* occ) {
    occ->Sound(Plain("EXPLODE", "EXPLODE.WAV", false, kExplosionRangeM));
}

void AddPersonSounds(cOccWriter* occ) {
    occ->Sound(Plain("GERONIMO", "GERONIMO.WAV", false, kPersonRangeM));
    occ->Sound(Plain("WINDFALLING", "WINDFALL.WAV", true, kPersonRangeM));
    occ->Sound(Plain("WINDCHUTE", "WINDCHUT.WAV", true, kPersonRangeM));
    occ->Sound(Plain("BLOSSOM", "CHUTEOPN.WAV", false, kPersonRangeM));
    occ->Sound(Plain("THUMP", "THUMP.WAV", false, kPersonRangeM));
    occ->Sound(Plain("LANDED", "LANDED.WAV", false, kPersonRangeM));
    occ->Sound(Plain("SPLASH", "SPLASH.WAV", false, kPersonRangeM));
}
