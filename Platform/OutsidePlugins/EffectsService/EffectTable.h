#pragma once
// The effects file: one emitter for each effect name the occupants and weapons start. A plain
// text file of "KEY: values" lines; ';' starts a comment line. Each emitter runs from
// "EFFECT: name" to "END":
//   SPRITE: ROUND | SQUARE          the particle's outline
//   COUNT: n                        particles given off at the start
//   RATE: n                         particles a second while the effect runs
//   LIFE: s                         how long each particle lives
//   DURATION: s                     how long the effect gives off particles; 0 until stopped
//   SPEED: m/s                      the particles' starting speed
//   SPREAD: degrees                 half-angle of the cone about straight up they leave in
//   RISE: m/s                       steady upward drift (negative sinks)
//   SIZE: start end                 radius in metres at birth and at death
//   COLOUR: t red green blue alpha  the colour at fraction t of the life (0..1, rising)
//   LIGHT: red green blue reach     a light while the effect runs; its reach is 2^reach units
// A file with any malformed line is refused whole: half a table would draw the wrong effects.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Include/sColour.h"

inline constexpr const char* kEffectsFileName = "EFFECTS.TXT";
inline constexpr int32_t kMaxEmitters = 256;
inline constexpr int32_t kMaxColourKeys = 8;
inline constexpr int32_t kMaxBurst = 500;
inline constexpr float kMaxRate = 1000.0f;
inline constexpr float kMaxLifeS = 60.0f;
inline constexpr float kMaxDurationS = 600.0f;
inline constexpr float kMaxSpeedMs = 1000.0f;
inline constexpr float kMaxSizeM = 500.0f;

struct sColourKey {
    float at;  // fraction of the life
    sColour colour;
};

struct sEmitter {
    uint8_t sprite = 1;  // kSpriteRound
    int32_t count = 1;
    float rate = 0.0f;
    float lifeS = 1.0f;
    float durationS = 0.0f;
    float speedMs = 0.0f;
    float spreadDeg = 180.0f;
    float riseMs = 0.0f;
    float sizeStartM = 1.0f;
    float sizeEndM = 1.0f;
    std::vector<sColourKey> colours;  // at least one
    bool light = false;
    sColour lightColour{0, 0, 0, 255};
    int32_t lightReachShift = 0;

    // The colour at fraction f (0..1) of a particle's life.
    sColour ColourAt(float f) const;
};

class cEffectTable {
  public:
    // False, with the table left empty and a message naming the line, on any malformed line.
    bool Read(const std::string& text);
    const sEmitter* Find(const char* name) const;  // null when the name is not in the table
    size_t Size() const { return mEmitters.size(); }
    const std::string& Error() const { return mError; }

  private:
    std::map<std::string, sEmitter> mEmitters;
    std::string mError;
};
