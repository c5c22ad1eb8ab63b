#pragma once
// The default weapons and the projectiles they fire: ".WPN" definitions for the weapon plug-in
// and ".OCC" projectile types for the projectile plug-in, from our own figures.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Tools/DataKit/OccWriter.h"

struct sWeaponFile {
    std::string fileName;  // e.g. "MG12.WPN"
    cKeyFileWriter lines;
};

struct sProjectileFile {
    std::string typeName;  // the file is "<typeName>.OCC"
    cOccWriter lines;
};

class cWpnWriter : public cKeyFileWriter {
  public:
    cWpnWriter& Name(const std::string& name);
    cWpnWriter& Description(const std::string& text);
    cWpnWriter& Projectile(const std::string& type);
    cWpnWriter& Projectile(const std::string& factory, const std::string& type,
                           const std::string& mission);
    cWpnWriter& Rounds(int32_t rounds);
    cWpnWriter& Rpm(int32_t rate);
    cWpnWriter& Sound(const std::string& waveFile);
    cWpnWriter& Effect(const std::string& name, bool onProjectile);
};

std::vector<sWeaponFile> DefaultWeapons();
std::vector<sProjectileFile> DefaultProjectiles();
// Writes each weapon into weaponsFolder and each projectile into projectilesFolder; false when
// a file could not be written.
bool SaveWeaponData(const std::filesystem::path& weaponsFolder,
                    const std::filesystem::path& projectilesFolder);
