/*
 * Turns occupant, loadout and input-state settings into lines of text, held in one string per
 * writer until Save puts them on disk. The writer methods format their arguments as words, add one
 * line at the end of the string and return the writer itself, so calls chain and the file's order
 * is the order of the calls. Texts go in as given, with no quoting or checking.
 */
#include "Tools/DataKit/OccWriter.h"

#include <charconv>
#include <fstream>
#include <initializer_list>

namespace {

// The blank goes in front of every word once the line has text. An empty word in the middle
// therefore leaves two blanks in a row and no word, which is why optional names carry "." instead
// of an empty string.
std::string Words(std::initializer_list<std::string> words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        line += word;
    }
    return line;
}

std::string Flag(bool on) {
    return on ? "1" : "0";
}

std::string N(double value) {
    return DataKitNumber(value);
}

}  // namespace

std::string DataKitNumber(double value) {
    // to_chars ignores the locale and picks the shorter of plain and exponent form: 0.5 gives
    // "0.5", 100.0 gives "100", but 100000.0 gives "1e+05". The longest double takes 24
    // characters, so the buffer always suffices. No terminating zero is written, hence the string
    // is built up to result.ptr.
    char text[64];
    std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void cKeyFileWriter::Line(const std::string& line) {
    mText += line;
    mText += "\r\n";
}

// Errors from the folder and permission steps are dropped on purpose: a file that does not exist
// yet has no permissions to change. Only the stream decides the result. Write permission must be
// added before the stream opens, as a read-only file can't be opened for truncation.
bool cKeyFileWriter::Save(const std::filesystem::path& file) const {
    std::error_code error;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    // The front end keeps a type's current loadouts read-only between choices.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, error);
    // Binary mode keeps the "\r\n" from Line as it is; text mode on Windows would make it
    // "\r\r\n".
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << mText;
    // Flushing first brings out errors still hidden by buffering, such as a full disk; a failed
    // open also ends up here as false.
    return bool(out.flush());
}

cOccWriter& cOccWriter::Text(const std::string& key, const std::string& value) {
    Line(key + value);
    return *this;
}

cOccWriter& cOccWriter::Number(const std::string& key, double value) {
    return Text(key, N(value));
}

// Prints every digit, so 100000 stays "100000" where Number would write "1e+05".
cOccWriter& cOccWriter::Whole(const std::string& key, int64_t value) {
    return Text(key, std::to_string(value));
}

cOccWriter& cOccWriter::Child(const sOccChild& c) {
    Line(Words({"CHILD:", c.factory, c.type, N(c.xM), N(c.yM), N(c.zM), N(c.pitchDeg),
                N(c.headingDeg), N(c.rollDeg)}));
    return *this;
}

cOccWriter& cOccWriter::Effect(const std::string& name, const std::string& effect, double xM,
                               double yM, double zM, bool attached) {
    Line(Words({"EFFECT:", name, effect, N(xM), N(yM), N(zM), Flag(attached)}));
    return *this;
}

cOccWriter& cOccWriter::ViewShape(bool internal, const std::string& fileWithExtension) {
    Line(Words({internal ? "INTERNAL" : "EXTERNAL", "SHAPE:", fileWithExtension}));
    return *this;
}

// The words carry no labels, so their position alone tells the fields apart; a word added, dropped
// or moved shifts the meaning of those after it.
cOccWriter& cOccWriter::AnimShape(const sOccAnimShape& s) {
    Line(Words({"ANIM",
                "SHAPE:",
                s.name,
                s.file,
                Flag(s.showFirstPerson),
                Flag(s.showOutside),
                Flag(s.showOwn),
                Flag(s.showOthers),
                Flag(s.smooth),
                N(s.cycleTimeS),
                Flag(s.loop),
                Flag(s.clearElementBits),
                Flag(s.followParent),
                N(s.offsetXM),
                N(s.offsetYM),
                N(s.offsetZM),
                N(s.pitchDeg),
                N(s.headingDeg),
                N(s.rollDeg),
                Flag(s.markElement),
                std::to_string(s.damageMode)}));
    return *this;
}

cOccWriter& cOccWriter::DamagePoint(const sOccDamagePoint& p) {
    Line(Words({"DAMAGE", "POINT:", p.name, N(p.xM), N(p.yM), N(p.zM), N(p.radiusM), N(p.hardness),
                N(p.volatility), N(p.flamability), std::to_string(p.hitPoints), p.damageEffect,
                p.destructionEffect, p.feedbackEffect, p.sound}));
    return *this;
}

cOccWriter& cOccWriter::Sound(const sOccSound& s) {
    Line(
        Words({"SOUND:", s.key, s.waveFile, Flag(s.loop), s.folder, N(s.rangeM), Flag(s.use3D),
               N(s.pitchDeg), N(s.headingDeg), N(s.rollDeg), N(s.frequencyHz), N(s.stopFraction)}));
    return *this;
}

cOccWriter& cOccWriter::Spawn(const sOccSpawn& s) {
    Line(Words({"SPAWN", "OCCUPANT:", s.name, s.factory, s.type, Flag(s.onGround),
                Flag(s.keepVelocity), Flag(s.scatter), s.state, s.placement, s.surface}));
    return *this;
}

cOccWriter& cOccWriter::Deck(double x1M, double y1M, double z1M, double x2M, double y2M, double z2M,
                             double heightM) {
    Line(Words({"HEIGHT:", N(x1M), N(y1M), N(z1M), N(x2M), N(y2M), N(z2M), N(heightM)}));
    return *this;
}

cOccWriter& cOccWriter::CameraOffset(double xM, double yM, double zM) {
    Line(Words({"CAMERA", "OFFSET:", N(xM), N(yM), N(zM)}));
    return *this;
}

cLoadoutWriter& cLoadoutWriter::Name(const std::string& name) {
    Line("NAME: " + name);
    return *this;
}

cLoadoutWriter& cLoadoutWriter::Description(const std::string& text) {
    Line("DESCRIPTION: " + text);
    return *this;
}

cLoadoutWriter& cLoadoutWriter::ShotsPerMinute(int32_t rate) {
    Line("WFPM: " + std::to_string(rate));
    return *this;
}

cLoadoutWriter& cLoadoutWriter::Converge(int32_t xM, int32_t yM, int32_t zM) {
    Line(Words({"CONVERGE:", std::to_string(xM), std::to_string(yM), std::to_string(zM)}));
    return *this;
}

// The angles go out as pitch, roll, heading, unlike the pitch, heading, roll of the occupant
// lines.
cLoadoutWriter& cLoadoutWriter::Weapon(const sLoWeapon& w) {
    Line(Words({"WEAPON:", w.type, N(w.xM), N(w.yM), N(w.zM), N(w.pitch), N(w.roll), N(w.heading),
                w.soundOn ? "SOUNDON" : "SOUNDOFF", w.feedbackEffect, std::to_string(w.rounds)}));
    return *this;
}

cInputStatesWriter& cInputStatesWriter::State(int32_t number, const std::string& name) {
    Line(std::to_string(number) + " " + name);
    return *this;
}
