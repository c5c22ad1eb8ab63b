/*
 * Holds tables of weapon and projectile figures and turns each entry into the key lines of its own
 * definition file. The cWpnWriter methods each add one line and return the writer, so calls chain.
 * DefaultWeapons and DefaultProjectiles build everything in memory, and SaveWeaponData writes both
 * sets to disk. The tables meet by name: a weapon's projectile word matches the name of a
 * projectile entry, which also names that projectile's file.
 */
#include "Tools/DataKit/WeaponTypes.h"

#include "Tools/DataKit/GameSounds.h"

cWpnWriter& cWpnWriter::Name(const std::string& name) {
    Line("NAME: " + name);
    return *this;
}
cWpnWriter& cWpnWriter::Description(const std::string& text) {
    Line("DESCRIPTION: " + text);
    return *this;
}
cWpnWriter& cWpnWriter::Projectile(const std::string& type) {
    Line("PROJECTILE: " + type);
    return *this;
}
// Puts a factory before the type, for rounds that are not among the projectiles below. An empty
// mission leaves no trailing space.
cWpnWriter& cWpnWriter::Projectile(const std::string& factory, const std::string& type,
                                   const std::string& mission) {
    Line("PROJECTILE: " + factory + " " + type + (mission.empty() ? "" : " " + mission));
    return *this;
}
cWpnWriter& cWpnWriter::Rounds(int32_t rounds) {
    Line("ROUNDS: " + std::to_string(rounds));
    return *this;
}
cWpnWriter& cWpnWriter::Rpm(int32_t rate) {
    Line("RPM: " + std::to_string(rate));
    return *this;
}
cWpnWriter& cWpnWriter::Sound(const std::string& waveFile) {
    Line("SOUND: " + waveFile);
    return *this;
}
cWpnWriter& cWpnWriter::Effect(const std::string& name, bool onProjectile) {
    Line("EFFECT: " + name + (onProjectile ? " 1" : " 0"));
    return *this;
}

namespace {

// The strings must not be null, since DefaultWeapons builds std::string from them and reads
// effect[0]. At its rate the GUN entry's 500 rounds last 500 / 900 of a minute, about 33 seconds.
struct sWeaponFigures {
    const char* name;
    const char* description;
    const char* projectile;
    int32_t rounds;
    int32_t rpm;
    const char* sound;
    const char* effect;
    bool effectOnProjectile;
};

// Rounds are what one weapon point carries when its loadout gives none; rates are per minute.
constexpr sWeaponFigures kWeapons[] = {
    {.name = "GUN",
     .description = "Machine gun",
     .projectile = "BULLET",
     .rounds = 500,
     .rpm = 900,
     .sound = "MG.WAV",
     .effect = "MUZZLEFLASH",
     .effectOnProjectile = false},
    {.name = "MG12",
     .description = "12 mm machine gun",
     .projectile = "BULLET",
     .rounds = 300,
     .rpm = 800,
     .sound = "MG.WAV",
     .effect = "MUZZLEFLASH",
     .effectOnProjectile = false},
    {.name = "BOMB250",
     .description = "250 kg bomb",
     .projectile = "BOMB250",
     .rounds = 1,
     .rpm = 60,
     .sound = "BOMBDROP.WAV",
     .effect = "",
     .effectOnProjectile = false},
    {.name = "ROCKET",
     .description = "Rocket rail",
     .projectile = "ROCKET",
     .rounds = 4,
     .rpm = 120,
     .sound = "ROCKET.WAV",
     .effect = "ROCKETTRAIL",
     .effectOnProjectile = true},
    {.name = "TORPEDO",
     .description = "Air-dropped torpedo",
     .projectile = "TORPEDO",
     .rounds = 1,
     .rpm = 30,
     .sound = "TORPDROP.WAV",
     .effect = "",
     .effectOnProjectile = false},
    {.name = "FLAK",
     .description = "Heavy flak gun",
     .projectile = "FLAKSHELL",
     .rounds = 200,
     .rpm = 20,
     .sound = "FLAK.WAV",
     .effect = "FLAKFLASH",
     .effectOnProjectile = false},
};

// Entries may share a typeWord, as BULLET and NETBULLET do, but names must differ, because
// SaveWeaponData makes the file path from them.
struct sProjectileFigures {
    const char* name;
    const char* typeWord;
    int32_t velocityMs;  // along the firing direction
    bool gravity;
    int32_t ttlS;  // the file gives whole seconds
    int32_t damage;
    int32_t sequence;  // 0: announced to the network like any occupant
    double radiusM;
    // Hundredths; an occupant type that names no hardness has 1000.
    int32_t penetration;
};

// A projectile ends when its hit points are gone: one keeps it flying until it strikes.
constexpr int32_t kProjectileHitPoints = 1;

// NETBULLET has the speed, gravity, life and radius of BULLET, so both fly alike, but it does no
// damage and carries a sequence number. At 850 m/s, 3 s of life reach about 2550 m; a change to
// one entry's flight belongs in the other too.
constexpr sProjectileFigures kProjectiles[] = {
    {.name = "BULLET",
     .typeWord = "BULLET",
     .velocityMs = 850,
     .gravity = true,
     .ttlS = 3,
     .damage = 10,
     .sequence = 0,
     .radiusM = 0.1,
     .penetration = 1000},
    {.name = "NETBULLET",
     .typeWord = "BULLET",
     .velocityMs = 850,
     .gravity = true,
     .ttlS = 3,
     .damage = 0,
     .sequence = 1,
     .radiusM = 0.1,
     .penetration = 0},
    {.name = "BOMB250",
     .typeWord = "BOMB",
     .velocityMs = 0,
     .gravity = true,
     .ttlS = 60,
     .damage = 2500,
     .sequence = 0,
     .radiusM = 0.6,
     .penetration = 3000},
    {.name = "ROCKET",
     .typeWord = "ROCKET",
     .velocityMs = 450,
     .gravity = false,
     .ttlS = 6,
     .damage = 800,
     .sequence = 0,
     .radiusM = 0.3,
     .penetration = 2000},
    {.name = "TORPEDO",
     .typeWord = "NOGROUNDHIT",
     .velocityMs = 40,
     .gravity = true,
     .ttlS = 90,
     .damage = 4000,
     .sequence = 0,
     .radiusM = 0.5,
     .penetration = 3000},
    {.name = "FLAKSHELL",
     .typeWord = "SHELL",
     .velocityMs = 700,
     .gravity = true,
     .ttlS = 8,
     .damage = 150,
     .sequence = 0,
     .radiusM = 0.2,
     .penetration = 1500},
};

}  // namespace

std::vector<sWeaponFile> DefaultWeapons() {
    std::vector<sWeaponFile> files;
    for (const sWeaponFigures& w : kWeapons) {
        cWpnWriter lines;
        lines.Name(w.name).Description(w.description).Projectile(w.projectile);
        // The 3-D sound service opens the name from the program's folder.
        lines.Rounds(w.rounds).Rpm(w.rpm).Sound(std::string(kSoundFolder) + "\\" + w.sound);
        // An entry without an effect name gets no EFFECT line, rather than a flag with no name
        // before it.
        if (w.effect[0]) lines.Effect(w.effect, w.effectOnProjectile);
        // Copies only the cKeyFileWriter base of the writer. Nothing is lost, because cWpnWriter
        // adds methods and no fields; a field added there would be cut off here.
        files.push_back({std::string(w.name) + ".WPN", lines});
    }
    // A carrier's catapult: each round is a fighter, flown off on the intercept script.
    cWpnWriter catapult;
    // Built apart from the table, whose entries have one projectile word and no place for a
    // factory and a mission.
    catapult.Name("CATAPULT").Description("Carrier catapult");
    catapult.Projectile("AIRCRAFT", "P51D", "INTERCEPT1.MIS").Rounds(1).Rpm(6);
    files.push_back({"CATAPULT.WPN", catapult});
    return files;
}

std::vector<sProjectileFile> DefaultProjectiles() {
    std::vector<sProjectileFile> files;
    for (const sProjectileFigures& p : kProjectiles) {
        cOccWriter lines;
        lines.Text("NAME: ", p.name).Type(p.typeWord);
        lines.Whole("DAMAGE: ", p.damage).Whole("TTL: ", p.ttlS);
        lines.Whole("HIT POINTS TO FAILURE: ", kProjectileHitPoints);
        // Zero means no line at all, so NETBULLET's file names no penetration.
        if (p.penetration > 0) lines.Whole("PENETRATION: ", p.penetration);
        lines.Whole("GRAVITY: ", p.gravity ? 1 : 0).Number("RADIUS: ", p.radiusM);
        if (p.sequence > 0) lines.Whole("SEQUENCE NUMBER: ", p.sequence);
        // Only the third component is set, the one along the firing direction; BOMB250 writes 0 0
        // 0 and so gets no push of its own.
        lines.Line("VELOCITY: 0 0 " + std::to_string(p.velocityMs));
        files.push_back({p.name, lines});
    }
    return files;
}

bool SaveWeaponData(const std::filesystem::path& weaponsFolder,
                    const std::filesystem::path& projectilesFolder) {
    // Save stands before the && below so that it runs even after a failure: one file that cannot
    // be written does not stop the rest, yet the result stays false.
    bool ok = true;
    for (const sWeaponFile& w : DefaultWeapons())
        ok = w.lines.Save(weaponsFolder / w.fileName) && ok;
    for (const sProjectileFile& p : DefaultProjectiles())
        ok = p.lines.Save(projectilesFolder / (p.typeName + ".OCC")) && ok;
    return ok;
}
