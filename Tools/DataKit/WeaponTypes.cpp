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
    {"GUN", "Machine gun", "BULLET", 500, 900, "MG.WAV", "MUZZLEFLASH", false},
    {"MG12", "12 mm machine gun", "BULLET", 300, 800, "MG.WAV", "MUZZLEFLASH", false},
    {"BOMB250", "250 kg bomb", "BOMB250", 1, 60, "BOMBDROP.WAV", "", false},
    {"ROCKET", "Rocket rail", "ROCKET", 4, 120, "ROCKET.WAV", "ROCKETTRAIL", true},
    {"TORPEDO", "Air-dropped torpedo", "TORPEDO", 1, 30, "TORPDROP.WAV", "", false},
    {"FLAK", "Heavy flak gun", "FLAKSHELL", 200, 20, "FLAK.WAV", "FLAKFLASH", false},
};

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

constexpr sProjectileFigures kProjectiles[] = {
    {"BULLET", "BULLET", 850, true, 3, 10, 0, 0.1, 1000},
    {"NETBULLET", "BULLET", 850, true, 3, 0, 1, 0.1, 0},
    {"BOMB250", "BOMB", 0, true, 60, 2500, 0, 0.6, 3000},
    {"ROCKET", "ROCKET", 450, false, 6, 800, 0, 0.3, 2000},
    {"TORPEDO", "NOGROUNDHIT", 40, true, 90, 4000, 0, 0.5, 3000},
    {"FLAKSHELL", "SHELL", 700, true, 8, 150, 0, 0.2, 1500},
};

}  // namespace

std::vector<sWeaponFile> DefaultWeapons() {
    std::vector<sWeaponFile> files;
    for (const sWeaponFigures& w : kWeapons) {
        cWpnWriter lines;
        lines.Name(w.name).Description(w.description).Projectile(w.projectile);
        // The 3-D sound service opens the name from the program's folder.
        lines.Rounds(w.rounds).Rpm(w.rpm).Sound(std::string(kSoundFolder) + "\\" + w.sound);
        if (w.effect[0]) lines.Effect(w.effect, w.effectOnProjectile);
        files.push_back({std::string(w.name) + ".WPN", lines});
    }
    // A carrier's catapult: each round is a fighter, flown off on the intercept script.
    cWpnWriter catapult;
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
        if (p.penetration > 0) lines.Whole("PENETRATION: ", p.penetration);
        lines.Whole("GRAVITY: ", p.gravity ? 1 : 0).Number("RADIUS: ", p.radiusM);
        if (p.sequence > 0) lines.Whole("SEQUENCE NUMBER: ", p.sequence);
        lines.Line("VELOCITY: 0 0 " + std::to_string(p.velocityMs));
        files.push_back({p.name, lines});
    }
    return files;
}

bool SaveWeaponData(const std::filesystem::path& weaponsFolder,
                    const std::filesystem::path& projectilesFolder) {
    bool ok = true;
    for (const sWeaponFile& w : DefaultWeapons())
        ok = w.lines.Save(weaponsFolder / w.fileName) && ok;
    for (const sProjectileFile& p : DefaultProjectiles())
        ok = p.lines.Save(projectilesFolder / (p.typeName + ".OCC")) && ok;
    return ok;
}
