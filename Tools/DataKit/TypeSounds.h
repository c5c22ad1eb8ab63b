#pragma once
// The SOUND lines our type files carry: an aircraft's engines (starting, running and stopping
// sound each) and the noises of the airframe every aircraft of ours shares; the explosions of
// the other occupants; a parachutist's wind and landings. All name files of the shared sound
// folder, played through the host.
#include <string>
#include <vector>

#include "Tools/DataKit/GameSounds.h"
#include "Tools/DataKit/OccWriter.h"

// One entry of `engines` an engine, in the engines' order.
void AddAircraftSounds(cOccWriter* occ, const std::vector<sEngineSoundFiles>& engines);
// The same for one of our aircraft types by name: its own engines.
void AddAircraftTypeSounds(const std::string& typeName, cOccWriter* occ);
// A damage point's: the sound of the aircraft losing it, keyed by the point's name, and the
// cue the other players hear, keyed by the name followed by "IMHIT".
void AddDamagePointSounds(cOccWriter* occ, const std::string& pointName);
// A parachutist's: the wind while falling and under the canopy, the canopy opening and the
// landings.
void AddPersonSounds(cOccWriter* occ);
// The occupant blowing up.
void AddExplosionSound(cOccWriter* occ);
