/*
 * Turns a binary game-options record into lines of text and writes them to a file. GameOptionsText
 * copies the bytes into a local sGameOptions and adds one line per setting in a fixed order, with
 * the Line overloads adding the line ends. WriteGameOptionsFile builds the whole text before it
 * opens the file, then reports whether every byte got out.
 */
#include "Plugins/Network/NetCommon/GameOptionsFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Include/sGameOptions.h"

namespace {
// A control byte would end the line early or start a line of its own: the text stops there.
std::string Text(const char* field, size_t bytes) {
    // The bound comes first, so a field filled to its last byte with no zero is never read past
    // its end. A zero is below 0x20 and ends the text like any control byte.
    size_t n = 0;
    while (n < bytes && uint8_t(field[n]) >= 0x20 && uint8_t(field[n]) < 0x80) ++n;
    return std::string(field, n);
}
std::string Line(const char* key, const std::string& value) {
    return std::string(key) + value + "\r\n";
}
std::string Line(const char* key, int32_t value) {
    return Line(key, std::to_string(value));
}
}  // namespace

std::string GameOptionsText(std::span<const uint8_t> record) {
    sGameOptions o{};
    // The smaller of the two sizes keeps the copy inside both: a short record leaves the remaining
    // settings zero, and the tail of a long one is ignored.
    std::memcpy(&o, record.data(), std::min(record.size(), sizeof o));
    std::string s;
    s += Line("NAME: ", Text(o.name, sizeof o.name));
    const std::pair<const char*, uint8_t> flags[] = {{"FUEL CONSUMPTION: ", o.fuelConsumption},
                                                     {"SUN BLIND: ", o.sunBlind},
                                                     {"BLACK OUT: ", o.blackOut},
                                                     {"PROP WASH: ", o.propWash},
                                                     {"REAL DAMAGE: ", o.realDamage},
                                                     {"PLANE COLLISIONS: ", o.planeCollisions},
                                                     {"BULLET GRAVITY: ", o.bulletGravity},
                                                     {"ID ENEMIES: ", o.idEnemies},
                                                     {"TARGET LOCATION: ", o.targetLocation},
                                                     {"TORQUE EFFECTS: ", o.torqueEffects},
                                                     {"TRUE WEIGHT: ", o.trueWeight},
                                                     {"UNLIMITED AMMO: ", o.unlimitedAmmo},
                                                     {"REAL CANNON: ", o.realCannon},
                                                     {"SPIN EFFECTS: ", o.spinEffects},
                                                     {"TRUE THRUST: ", o.trueThrust}};
    // Any nonzero byte becomes 1, so a flag received as 255 is written as 1.
    for (const auto& [key, value] : flags) s += Line(key, value != 0 ? 1 : 0);
    s += Line("GAME TYPE: ", o.gameType);
    s += Line("SCENARIO: ", o.scenario);
    s += Line("MAP: ", Text(o.map, sizeof o.map));
    s += Line("MAX ALLIES: ", o.maxAllies);
    s += Line("MAX AXIS: ", o.maxAxis);
    s += Line("MAX TOTAL: ", o.maxTotal);
    // The file counts whole minutes.
    s += Line("TIME: ", o.timeLimitS / 60);
    s += Line("KILLS: ", o.killLimit);
    s += Line("REAL: ", Text(o.realism, sizeof o.realism));
    return s;
}

bool WriteGameOptionsFile(const std::string& path, std::span<const uint8_t> record) {
    std::string text = GameOptionsText(record);
    // Binary mode keeps each "\r\n" as it is, and opening empties an existing file, so its old
    // text is gone even if the write then fails.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first so that the file is closed after a short write too; it also flushes
    // buffered bytes, so a write error may show only here.
    return std::fclose(f) == 0 && ok;
}
