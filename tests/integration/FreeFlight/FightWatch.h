#pragma once
// Watches the AI aircraft of a running game from the front end, once a frame, and logs what a
// fight is made of: an aircraft leaving the ground, the first round it fires (a projectile in
// the world whose parent it is), the first round of one striking another (a round that strikes,
// or ends early, having passed through another AI aircraft), an aircraft losing its health, and an
// aircraft struck by another's rounds going down (dead, or gone from the world). Aircraft lost
// to anything else (flak, the ground) are logged apart, and so are two aircraft that met in
// mid-air: struck by an aircraft in flight, each is in a hard crash before it goes. The player's
// own aircraft is not watched. Frames, not wall time, count everything.
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Include/InterfaceIds.h"
#include "Include/OccupantStates.h"
#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "tests/integration/StandIns/StandIn.h"

class cFightWatch {
  public:
    // What happened first in this frame's look, for the front end's screen shots.
    struct sNews {
        bool tookOff = false;
        bool fired = false;
        bool struck = false;
        bool shotDown = false;
    };

    sNews Look(cISimHost* host, cIWorld* world, cIOccupant* player, int32_t frame) {
        sNews news;
        if (!host || !world) return news;
        uint32_t count = 0;
        uint32_t* ids = world->GetAllOccupants(&count);
        std::set<uint32_t> present;
        std::vector<std::pair<uint32_t, cIOccupant*>> rounds;
        for (uint32_t i = 0; ids && i < count; ++i) {
            cIOccupant* occupant = world->FindOccupant(ids[i]);
            if (!occupant || occupant == player || !occupant->GetPosition()) continue;
            present.insert(ids[i]);
            void* answer = nullptr;
            if (occupant->QueryInterface(IID_AircraftOccupant, &answer) && answer) {
                LookAtAircraft(host, ids[i], occupant, frame, &news);
            } else if (occupant->QueryInterface(IID_ProjectileOccupant, &answer) && answer) {
                rounds.emplace_back(ids[i], occupant);
            }
        }
        if (ids) world->FreeOccupantList(ids);
        const double frameS = host->GetFrameSeconds();
        for (const auto& [id, round] : rounds) LookAtRound(id, round, frameS, frame, &news);
        // Rounds gone since the last look well before their time to live ended on something:
        // the aircraft they passed through, if any, was struck.
        for (auto r = mRounds.begin(); r != mRounds.end();) {
            if (present.count(r->first)) {
                ++r;
                continue;
            }
            if (!r->second.struck && r->second.ageS < kEndedEarlyS)
                Struck(r->second.firer, r->second.nearest, frame, &news);
            r = mRounds.erase(r);
        }
        for (auto& [id, seen] : mAircraft) {
            if (seen.gone || present.count(id)) continue;
            seen.gone = true;
            if (!seen.down) GoesDown(id, &seen, "left the world", frame, &news);
        }
        return news;
    }

  private:
    static constexpr int32_t kWu = 1024;              // world units a metre
    static constexpr int32_t kOnGroundWu = 5 * kWu;   // wheels on the ground, gear included
    static constexpr int32_t kAirborneWu = 30 * kWu;  // clearly flying
    static constexpr uint32_t kHurt = kOccDamaged | kOccHealthMid | kOccHealthLow;
    static constexpr double kStruckNearWu = 15.0 * kWu;  // an aircraft's size, and then some
    static constexpr double kEndedEarlyS = 2.5;          // the rounds live 3 seconds

    struct sAircraft {
        sVector at{0, 0, 0};
        bool grounded = false;
        bool airborne = false;
        bool fired = false;
        bool damaged = false;
        bool down = false;
        bool gone = false;
        bool hardCrash = false;  // seen in the hard crash a mid-air collision starts
        uint32_t struckBy = 0;   // the last AI aircraft whose round struck it
    };
    struct sRound {
        uint32_t firer = 0;
        double ageS = 0;
        uint32_t nearest = 0;  // the aircraft it passed closest to, within reach; 0: none
        double nearestWu = kStruckNearWu;
        std::map<uint32_t, sVector> from;  // where it was from each aircraft a look earlier
        bool struck = false;
    };

    void LookAtAircraft(cISimHost* host, uint32_t id, cIOccupant* occupant, int32_t frame,
                        sNews* news) {
        sAircraft& seen = mAircraft[id];
        seen.at = *occupant->GetPosition();
        // Where no ground is loaded (yet) the host answers the lowest height there is: the
        // height above it is not known then.
        const int32_t ground = host->GetTerrainHeight(seen.at.x, seen.at.z, id);
        const bool known = ground != INT32_MIN;
        const int64_t aboveWu = known ? int64_t(seen.at.y) - ground : 0;
        const uint32_t states = occupant->GetStates();
        if (known && aboveWu < kOnGroundWu) seen.grounded = true;
        if (known && seen.grounded && !seen.airborne && aboveWu > kAirborneWu) {
            seen.airborne = true;
            standin_log("FrontEnd AI %u left the ground at frame %d", unsigned(id), int(frame));
            news->tookOff = true;
        }
        if (!seen.damaged && (states & kHurt)) {
            seen.damaged = true;
            standin_log("FrontEnd AI %u damaged at frame %d, %d m above the ground", unsigned(id),
                        int(frame), known ? int(aboveWu / kWu) : -1);
        }
        if (states & kOccHardCrash) seen.hardCrash = true;
        if (!seen.down && (states & kOccDead)) GoesDown(id, &seen, "dead", frame, news);
    }

    void LookAtRound(uint32_t id, cIOccupant* round, double frameS, int32_t frame, sNews* news) {
        const uint32_t firer = round->GetParentID();
        auto shooter = mAircraft.find(firer);
        if (shooter == mAircraft.end()) return;  // not an AI aircraft's
        auto [entry, fresh] = mRounds.try_emplace(id);
        sRound& seen = entry->second;
        if (fresh) {
            seen.firer = firer;
            if (!shooter->second.fired) {
                shooter->second.fired = true;
                standin_log("FrontEnd AI %u fired at frame %d", unsigned(firer), int(frame));
                news->fired = true;
            }
        } else {
            seen.ageS += frameS;
        }
        // A round tests for strikes only now and then, over the path flown since: follow how
        // near it comes to each aircraft between looks, both moving straight meanwhile.
        const sVector at = *round->GetPosition();
        for (const auto& [other, aircraft] : mAircraft) {
            if (other == firer || aircraft.gone) continue;
            const sVector now = {at.x - aircraft.at.x, at.y - aircraft.at.y, at.z - aircraft.at.z};
            auto before = seen.from.find(other);
            const double d = Closest(before == seen.from.end() ? now : before->second, now);
            seen.from[other] = now;
            if (d < seen.nearestWu) {
                seen.nearestWu = d;
                seen.nearest = other;
            }
        }
        if (!seen.struck && (round->GetStates() & kOccHitOccupant)) {
            seen.struck = true;
            Struck(firer, seen.nearest, frame, news);
        }
    }

    // How near the straight path from a to b passes the origin.
    static double Closest(const sVector& a, const sVector& b) {
        const double sx = double(b.x) - a.x, sy = double(b.y) - a.y, sz = double(b.z) - a.z;
        const double lengthSq = sx * sx + sy * sy + sz * sz;
        double t = lengthSq > 0
                       ? -(double(a.x) * sx + double(a.y) * sy + double(a.z) * sz) / lengthSq
                       : 0.0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        const double dx = a.x + t * sx, dy = a.y + t * sy, dz = a.z + t * sz;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    void Struck(uint32_t firer, uint32_t struck, int32_t frame, sNews* news) {
        if (!struck) return;
        mAircraft[struck].struckBy = firer;
        if (++mRoundsStruck > 1) return;
        standin_log("FrontEnd AI %u round struck AI %u at frame %d", unsigned(firer),
                    unsigned(struck), int(frame));
        news->struck = true;
    }

    void GoesDown(uint32_t id, sAircraft* seen, const char* how, int32_t frame, sNews* news) {
        seen->down = true;
        if (seen->hardCrash) {
            standin_log("FrontEnd AI %u lost (mid-air collision) at frame %d", unsigned(id),
                        int(frame));
            news->shotDown = true;  // the fight is over all the same
            return;
        }
        if (!seen->struckBy) {
            standin_log("FrontEnd AI %u lost (%s) at frame %d", unsigned(id), how, int(frame));
            return;
        }
        standin_log("FrontEnd AI %u shot down by AI %u (%s) at frame %d", unsigned(id),
                    unsigned(seen->struckBy), how, int(frame));
        news->shotDown = true;
    }

    std::map<uint32_t, sAircraft> mAircraft;
    std::map<uint32_t, sRound> mRounds;  // the AI aircraft's rounds in flight
    int32_t mRoundsStruck = 0;
};
