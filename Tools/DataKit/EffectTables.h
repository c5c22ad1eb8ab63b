#pragma once
// The effects file of our effects service: one emitter for every effect name our occupant
// families, weapons and type files start. Figures are our own.
#include <filesystem>
#include <string>
#include <vector>

struct sEffectColour {
    double at;  // fraction of the particle's life
    int red, green, blue, alpha;
};

struct sEffectLines {
    std::string name;
    bool round = true;
    int count = 1;
    double rate = 0.0;
    double lifeS = 1.0;
    double durationS = 0.0;  // 0: until stopped
    double speedMs = 0.0;
    double spreadDeg = 180.0;
    double riseMs = 0.0;
    double sizeStartM = 1.0, sizeEndM = 1.0;
    std::vector<sEffectColour> colours;
    bool light = false;
    int lightRed = 0, lightGreen = 0, lightBlue = 0, lightReachShift = 0;
};

// The text of an effects file holding these emitters.
std::string EffectFileText(const std::vector<sEffectLines>& effects);
std::vector<sEffectLines> DefaultEffects();
// Writes DefaultEffects() as <folder>/EFFECTS.TXT; false when it could not be written.
bool SaveEffectData(const std::filesystem::path& folder);
