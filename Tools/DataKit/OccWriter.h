#pragma once
// Writers of the occupant plug-ins' text files: ".OCC" type files, ".LO" loadouts and
// input-state descriptions. Each collects the file's lines in the order given, in the form the
// readers take (lengths in metres, angles in degrees, numbers in the C locale), and writes them
// with Windows line ends.
#include <cstdint>
#include <filesystem>
#include <string>

// The text a reader gets back as the same number: the shortest form, '.' for the fraction.
std::string DataKitNumber(double value);

class cKeyFileWriter {
  public:
    void Line(const std::string& line);
    const std::string& Contents() const { return mText; }
    // Writes the file, creating its folder; false when it could not be written.
    bool Save(const std::filesystem::path& file) const;

  protected:
    std::string mText;
};

struct sOccChild {
    std::string factory, type;
    double xM = 0, yM = 0, zM = 0;
    double pitchDeg = 0, headingDeg = 0, rollDeg = 0;
};

struct sOccAnimShape {
    std::string name, file;  // the file without ".FSD"
    bool showFirstPerson = false, showOutside = true, showOwn = true, showOthers = true;
    bool smooth = true;
    double cycleTimeS = 0;
    bool loop = false, clearElementBits = false, followParent = false;
    double offsetXM = 0, offsetYM = 0, offsetZM = 0;
    double pitchDeg = 0, headingDeg = 0, rollDeg = 0;
    bool markElement = false;
    int32_t damageMode = 0;  // 0 always, 1 while damaged, 2 while burning
};

struct sOccDamagePoint {
    std::string name;
    double xM = 0, yM = 0, zM = 0;
    double radiusM = 1, hardness = 0, volatility = 0, flamability = 0;
    int32_t hitPoints = 1;
    // "." for none.
    std::string damageEffect = ".", destructionEffect = ".", feedbackEffect = ".", sound = ".";
};

struct sOccSound {
    std::string key, waveFile;
    bool loop = false;
    // "WAVS": the shared sound folder; ".": the type's own folder; or a folder name.
    std::string folder = "WAVS";
    double rangeM = 100;
    bool use3D = false;
    double pitchDeg = 0, headingDeg = 0, rollDeg = 0;
    double frequencyHz = 11025;
    double stopFraction = 0;
};

struct sOccSpawn {
    std::string name, factory, type;
    bool onGround = false, keepVelocity = false, scatter = false;
    std::string state = "*", placement = "*", surface = "*";  // HEALTHY/CRASH, ... ; "*": any
};

class cOccWriter : public cKeyFileWriter {
  public:
    // key as the file spells it, blank included: Text("NAME: ", "P-51D").
    cOccWriter& Text(const std::string& key, const std::string& value);
    cOccWriter& Number(const std::string& key, double value);
    cOccWriter& Whole(const std::string& key, int64_t value);
    cOccWriter& Type(const std::string& word) { return Text("TYPE: ", word); }
    cOccWriter& Child(const sOccChild& child);
    cOccWriter& Effect(const std::string& name, const std::string& effect, double xM, double yM,
                       double zM, bool attached);
    cOccWriter& ViewShape(bool internal, const std::string& fileWithExtension);
    cOccWriter& AnimShape(const sOccAnimShape& shape);
    cOccWriter& DamagePoint(const sOccDamagePoint& point);
    cOccWriter& Sound(const sOccSound& sound);
    cOccWriter& Spawn(const sOccSpawn& spawn);
    cOccWriter& Deck(double x1M, double y1M, double z1M, double x2M, double y2M, double z2M,
                     double heightM);
    cOccWriter& CameraOffset(double xM, double yM, double zM);
};

struct sLoWeapon {
    std::string type;
    double xM = 0, yM = 0, zM = 0;
    // Taken x 1024 like the offsets; all 0 aims the point at the convergence point.
    double pitch = 0, roll = 0, heading = 0;
    bool soundOn = true;
    std::string feedbackEffect = "DEFAULT";  // "DEFAULT": the weapon's own
    int32_t rounds = 0;
};

class cLoadoutWriter : public cKeyFileWriter {
  public:
    cLoadoutWriter& Name(const std::string& name);
    cLoadoutWriter& Description(const std::string& text);
    cLoadoutWriter& ShotsPerMinute(int32_t rate);
    cLoadoutWriter& Converge(int32_t xM, int32_t yM, int32_t zM);  // whole metres
    cLoadoutWriter& Weapon(const sLoWeapon& weapon);
};

class cInputStatesWriter : public cKeyFileWriter {
  public:
    cInputStatesWriter& State(int32_t number, const std::string& name);  // number 0..127
};
