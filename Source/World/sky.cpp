// The cloud layer's placement and cloud-zone blending, and the sun's placement.
#include "Source/World/sky.h"

#include <algorithm>
#include <cstdlib>

#include "Source/World/horizon.h"
#include "Source/World/light.h"
#include "Source/World/terrain.h"

// Places the cloud layer and the sun by plain arithmetic, and turns the viewer's height into
// horizon colours, fog and the terrain switch. Far below the layer, sky_zone keeps recording the
// clear colours and fog through sky_record_clear. Once the viewer is within kSkyTransition of the
// base it stops recording and blends from that record toward the cloud colour, or from the
// cloud-top colours above the layer. sky_state carries the record and the in_zone and above_base
// flags from one step to the next, so the steps depend on each other.
sSky_state sky_state;

namespace {

constexpr int32_t Z = kSkyTransition;

// k runs from 0 (all `from`) to Z (all `to`): 100 toward 200 at k = 102400 gives 150. The alpha of
// both inputs is ignored.
sColour blend(const sColour& from, const sColour& to, int32_t k) {
    auto ch = [k](int32_t a, int32_t b) {
        return uint8_t(std::clamp<int64_t>(a + int64_t(b - a) * k / Z, 0, 255));
    };
    return sColour{ch(from.blue, to.blue), ch(from.green, to.green), ch(from.red, to.red), 255};
}

// How far into the cloud the viewer sees: thinner cloud (less than 255) pushes it back.
int32_t thin(int32_t d, int32_t thickness) {
    // Scales the distance already covered into the cloud, Z - d, by thickness / 256. With d = 0,
    // thickness 255 leaves 800, 128 leaves 102400, and 0 leaves the full Z, which means no cloud
    // colour at all.
    return std::max(0, int32_t(Z - (int64_t(Z - d) * thickness >> 8)));
}

void set_fog(sColour colour, int32_t d) {
    const sSky_clear& c = sky_state.clear;
    // Divides before multiplying, so the distances count in whole multiples of Z: a clear fog_end
    // of 2048000 at d = 102400 becomes 10 * 102400 = 1024000.
    light_set_fog(kSkyFogKind, colour, (c.fog_start / Z) * d, (c.fog_end / Z) * d, 0);
}

}  // namespace

void sky_reset() {
    sky_state = sSky_state{};
}

// The wrap drops any overshoot, and the result may lie one step past the half until the next call.
// With half 512000, drift -200 and 16 ms, an offset of -512100 becomes 512000 - 400 = 511600.
int32_t sky_drift(int32_t offset, int32_t drift, int32_t half, int32_t ms) {
    if (offset >= half) {
        offset = -half;
    } else if (offset <= -half) {
        offset = half;
    }
    // A drift no wind gives must not overflow: the offset wraps back at the next step anyway.
    const int64_t moved = int64_t(offset) + ((int64_t(drift) * ms) >> 3);
    return int32_t(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
}

sSky_place sky_place(int32_t px, int32_t pz) {
    const sSky_state& s = sky_state;
    const int32_t period = std::max(1, s.cell_size / std::max(1, s.repeat));
    const int32_t half = period / 2;
    sSky_place out{};
    if (!s.scrolling) {
        auto snap = [&](int32_t p, int32_t d) {
            // Rounds to the nearest period; half is subtracted for negative positions because
            // division truncates toward zero. With a period of 1024000, 1600000 gives 2 and
            // -1600000 gives -2.
            const int64_t q = p >= 0 ? (int64_t(p) + half) / period : (int64_t(p) - half) / period;
            return int32_t(q * s.cell_size + d);
        };
        out.x = snap(px, s.offset_x);
        out.z = snap(pz, s.offset_z);
        return out;
    }
    out.x = px;
    out.z = pz;
    // The remainder of a negative value is negative, so the period is added and the remainder
    // taken again to land in 0..period-1.
    auto wrap = [&](int64_t v) { return int32_t(((v % period) + period) % period); };
    // Cells under 4 m would make the step 0; one texel per unit is the finest.
    const int32_t step = std::max(1, period >> 12);
    // A period is cut into about 4096 steps of 16 units each. With a period of 1024000 the step is
    // 250, so 512000 gives 2048 * 16 = 32768, half the texture.
    out.ua = (wrap(int64_t(px) - s.offset_x) / step) << 4;
    out.va = (wrap(int64_t(pz) - s.offset_z) / step) << 4;
    return out;
}

sSun_place sky_sun_place(int32_t size, int32_t distance, int32_t y) {
    sSun_place out{0, 0.0f, 0};
    // A distance under 64 or a size of 0 has no angular size to place the sun by.
    if (distance < 64 || size <= 0) return out;
    // The sun's half height on the scale of y: size 819200 at distance 5120000 gives 52428800 /
    // 80000 = 655. The sun shows once y is above -655 and is whole from 655 on.
    const int64_t a = int64_t(size) * 64 / (distance >> 6);
    if (a <= 0 || y <= -a) return out;
    out.shown = 1;
    if (y > a) {
        out.fraction = 1.0f;
        out.height = int32_t(int64_t(y) * (distance >> 12));
    } else {
        // While the sun is cut by the horizon its height stays at that of y = a and only the
        // fraction changes: with a = 655 and y = 0 it is 327 / 655, about a half.
        out.fraction = float((a + y) >> 1) / float(a);
        out.height = int32_t(a * (distance >> 12));
    }
    return out;
}

// Reads the live horizon and fog, so it must run only while they are unblended, that is, with
// in_zone at 0.
void sky_record_clear() {
    const sSky_state& s = sky_state;
    const sHorizon_state& h = horizon_state;
    sSky_clear& c = sky_state.clear;
    c.sky = h.sky;
    c.horizon = h.horizon;
    c.ground = h.ground;
    c.fog = light_state.fog_colour;
    c.fog_start = light_state.fog_start;
    c.fog_end = light_state.fog_end;
    c.fog_minimum = light_state.fog_minimum;
    c.sky_fog = s.sky_fog;
    c.sky_lighting = s.sky_lighting;
}

void sky_zone(int32_t y, int32_t z, sColour cloud, int32_t thickness, bool opaque) {
    sSky_state& s = sky_state;
    sSky_clear& c = s.clear;
    thickness = std::clamp(thickness, 0, 255);
    // In 64 bits: a viewer at either end of the world is far from the layer, not wrapped into it.
    const int64_t below = int64_t(s.base) - y;
    const int64_t into = int64_t(y) - s.top;
    if (below >= Z) {
        // Restoring comes before the recording below; the other way round the blended colours
        // would be recorded as the clear ones.
        if (s.in_zone) {
            horizon_set_sky_colour(c.sky);
            horizon_set_horizon_colour(c.horizon);
            horizon_set_ground_colour(c.ground);
            s.sky_lighting = c.sky_lighting;
            s.in_zone = 0;
            s.above_base = 0;
            horizon_apply_colours();
            light_set_fog(kSkyFogKind, c.fog, c.fog_start, c.fog_end, c.fog_minimum);
            terrain_enable(true);
        }
        sky_record_clear();
        return;
    }
    // Stays set at every height above the start of the zone, even far over the layer, so the clear
    // record is held until the viewer is back below.
    s.in_zone = 1;
    const bool above = below < 0;
    // Above the base the distance is a fixed 10, which puts the viewer almost fully in the cloud.
    int32_t db = above ? 10 : int32_t(below);
    const int32_t du =
        int32_t(std::clamp<int64_t>(into, -1, Z));  // only its sign and under Z count
    if (above) {
        if (!s.above_base) {
            s.above_base = 1;
            horizon_reset_geometry();
        }
        if (opaque) terrain_enable(false);
    } else {
        s.above_base = 0;
        if (opaque) terrain_enable(true);
    }
    // Adds between 0 (z & 255 = 136) and 136 * 128 = 17408 (z & 255 = 0), capped at Z so that k
    // cannot turn negative.
    if (du < 0) {
        // Turbulence: the fog breathes as the viewer moves.
        db = int32_t(std::min<int64_t>(Z, db + (int64_t(std::abs((z & 255) - 136)) << 7)));
        db = thin(db, thickness);
        const int32_t k = Z - db;
        const sColour fog = blend(c.fog, cloud, k);
        if (s.sky_lighting) s.sky_fog = blend(c.sky_fog, cloud, k);
        if (!above) {
            horizon_set_sky_colour(blend(c.sky, cloud, k));
            horizon_set_horizon_colour(blend(c.horizon, cloud, k));
            horizon_set_ground_colour(blend(c.ground, cloud, k));
        } else {
            // Inside the layer sky, horizon and ground all take the fog colour, leaving no visible
            // horizon line.
            horizon_set_sky_colour(fog);
            horizon_set_horizon_colour(fog);
            horizon_set_ground_colour(fog);
        }
        horizon_apply_colours();
        set_fog(fog, db);
    } else if (du < Z) {
        // Above the top the blend runs the other way: k is largest at the cloud's surface and
        // falls as the viewer climbs toward the cloud-top colours.
        const int32_t d = thin(du, thickness);
        const int32_t k = Z - d;
        s.sky_lighting = c.sky_lighting;
        if (s.sky_lighting) s.sky_fog = blend(s.top_ground, cloud, k);
        horizon_set_sky_colour(blend(s.top_sky, cloud, k));
        const sColour fog = blend(c.fog, cloud, k);
        if (!opaque) {
            horizon_set_horizon_colour(blend(c.horizon, cloud, k));
            horizon_set_ground_colour(blend(c.ground, cloud, k));
        } else {
            // Opaque cloud hides the real ground, so ground and horizon both start from the
            // cloud-top colour; thinner cloud lets the clear ones through.
            const sColour ground = blend(s.top_ground, cloud, k);
            horizon_set_ground_colour(ground);
            horizon_set_horizon_colour(ground);
        }
        horizon_apply_colours();
        set_fog(fog, d);
    } else {
        if (opaque) {
            horizon_set_ground_colour(s.top_ground);
            horizon_set_horizon_colour(s.top_ground);
        }
        horizon_set_sky_colour(s.top_sky);
        horizon_apply_colours();
        s.sky_fog = s.top_ground;
        s.sky_lighting = c.sky_lighting;
    }
}
