// Engines: power and fuel per engine type, with the gauges the cockpit shows. Indices taken
// from the controls (tank, mixture and throttle rows) are held inside their tables.
#include <algorithm>
#include <cmath>

#include "Plugins/AeroTable/TableModel.h"

namespace {

// One engine's sub-step. The references let the helpers write straight into the caller's controls
// and state, so it must not outlive the RunEngine call that builds it.
struct sEngineStep {
    int32_t i;
    sFlightControls& c;
    sFlightState& s;
    const sAirframeData& af;
    const sTableWork& work;
    float h;
    float v;  // true airspeed, ft/s
};

// x moves toward target by h / tau of the gap; a lag shorter than the sub-step jumps there.
void Lag(float& x, float target, float tau, float h) {
    // Past this test the share h / tau is at most 1, so x cannot overshoot; a NaN lag takes the
    // jump. With tau 2 and h 0.5, a gap of 100 closes by 25.
    if (!(tau >= h)) {
        x = target;
        return;
    }
    x += (target - x) / tau * h;
}

void Heat(float& x, float input, float cooling, float capacity, const sEngineStep& e) {
    // Rankine to Celsius: 518.67 becomes 288.15 - 273.15 = 15. The input is horsepower turned into
    // watts, and x settles where cooling carries off the same amount.
    const float ambient = e.s.airTemperatureR * 0.5555556f - 273.15f;
    x += (input * 745.7f - (x - ambient) * cooling) / capacity * e.h;
}

int32_t Tank(const sEngineStep& e) {
    return std::clamp(e.c.fuelTank[e.i], 0, kFuelTanks - 1);
}

int32_t Row(float percent) {
    // The bounds are tested before the cast, since casting an out-of-range float to int is
    // undefined; NaN falls to row 0.
    if (!(percent > 0.0f)) return 0;
    return percent >= 100.0f ? 100 : int32_t(percent);
}

// Fuel leaves the selected tank and the total; a tank never goes below empty.
float DrawFuel(const sEngineStep& e, float used) {
    float& tank = e.s.tankFuel[Tank(e)];
    // The inner max keeps the upper bound from falling below the lower, which clamp does not
    // allow. Asking for 0.5 from a tank of 0.2 draws and returns 0.2.
    used = std::clamp(used, 0.0f, std::max(tank, 0.0f));
    tank -= used;
    e.s.totalFuel -= used;
    return used;
}

// Works out one target speed and lags the rpm toward it. The steps build on one another in order:
// throttle, mixture cut-off, gear change, magneto drop, and last the propeller setting, which caps
// whatever came before.
void EngineSpeed(const sEngineStep& e) {
    const sAirframeData& af = e.af;
    int32_t& running = e.s.engineRunning[e.i];
    float& n = e.s.engineRpm[e.i];
    const float throttle = e.c.throttle[e.i];
    const float windmill = e.v > 74.8f ? (e.v - 74.8f) * af.windmill : 0.0f;
    const float stoppedTarget = e.v > 40.0f ? e.v * af.windmill : 0.0f;
    float target = stoppedTarget;
    if (running) {
        const float closed = std::max(0.0f, 1.0f - throttle / 100.0f);
        // Full throttle makes closed 0 and gives fullRpm; zero throttle makes it 1 and gives
        // idleRpm. The max above keeps a throttle over 100 from making pow return NaN.
        target = af.fullRpm + std::pow(closed, 1.2f) * (af.idleRpm - af.fullRpm) + windmill;
    }
    // A turning engine catches again only above 5, so a mixture of exactly 5 neither stops nor
    // restarts it.
    if (e.c.mixture[e.i] < 5) {
        running = 0;
        target = stoppedTarget;
    }
    if (af.engineType == 2) {
        float& progress = e.s.shiftProgress[e.i];
        if (e.s.highGear[e.i] == 1) {
            // The gap to 100 shrinks by the share h each sub-step, so from 0 the target is held at
            // 1000 for about 4.6 seconds, until progress passes 98.99.
            progress += e.h * (100.0f - progress);
            if (progress <= 98.99f) target = 1000.0f;
        } else {
            progress = (1.0f - e.h) * progress;
        }
    }
    if (running && e.c.engineSwitch[e.i] == 1) target -= af.magnetoDrop1;
    if (running && e.c.engineSwitch[e.i] == 2) target -= af.magnetoDrop2;
    target = std::min(float(e.c.propRpmSetting[e.i]), target);
    Lag(n, target, af.engineLagS, e.h);
}

// Manifold pressure is worked out for sea level and scaled by pressureRatio just for the gauge;
// thin air reduces power through densityRatio instead.
float NormallyAspirated(const sEngineStep& e) {
    const sAirframeData& af = e.af;
    sFlightState& s = e.s;
    const int32_t i = e.i;
    int32_t& running = s.engineRunning[i];
    EngineSpeed(e);
    const float n = s.engineRpm[i];
    const float throttle = e.c.throttle[i];
    const float m0 = af.ramFactor * s.dynamicPressure + e.work.seaLevelPressure;
    // Suction past the throttle is 27.5 when closed and 27.5 - 26.3 = 1.2 when fully open. The
    // exponential brings it to 0 at zero rpm.
    const float map = m0 - (27.5f - 0.263f * throttle) * (1.0f - std::exp(-n / 760.0f));
    float power = 0.0f;
    if (running) {
        float x = n + af.speedOffset[0];
        // A negative base with a fractional exponent would give NaN.
        if (x < 0.0f) x = 0.01f;
        const float y = std::max(0.0f, af.manifoldOffset[0] + map);
        power = std::pow(y, af.manifoldExponent[0]) * std::pow(x, af.speedExponent[0]) *
                std::pow(s.densityRatio, 1.3f) * af.powerFactor[0];
        Lag(s.manifoldInHg[i], s.pressureRatio * map, 0.5f, e.h);
    } else {
        s.manifoldInHg[i] = s.pressureRatio * map;
    }
    const int32_t mixture = Row(float(e.c.mixture[i]));
    power *= af.profile3[mixture];
    const float consumption = af.profile4[mixture];
    const float cowl = float(e.c.cowl[i]);
    Heat(s.gauge452[i], af.profile1[mixture] * power * 0.25f,
         (cowl * 0.0125f + 0.517f) * e.v + 40.0f, 39200.0f, e);
    float used = 0.0f;
    if (running) {
        // Consumption is weight per power and hour, turned here into tank units per sub-step: 0.5
        // * 180 * 1 s / (6 * 3600) = 0.00417, shown as a flow of 15 an hour.
        used = DrawFuel(e, Ratio(consumption * power * e.h, af.fuelWeightPerUnit * 3600.0f));
        s.fuelFlow[i] = used / e.h * 3600.0f;
        Heat(s.gauge436[i], power * 0.25f, (cowl * 0.0125f + 3.3f) * e.v + 40.0f, 39200.0f, e);
        Lag(s.gauge496, af.gauge13608, 5.0f, e.h);
        Lag(s.gauge480[i], af.gauge13600, 2.0f, e.h);
        Lag(s.gauge420[i], af.gauge13612 * n, 4.0f, e.h);
        Lag(s.gauge516[i], af.profile5[Row(throttle)] * af.profile2[mixture], 4.0f, e.h);
    } else {
        s.fuelFlow[i] = 0.0f;
        Heat(s.gauge436[i], 0.0f, (cowl * 0.05f + 2.0f) * e.v + 70.0f, 39200.0f, e);
        Lag(s.gauge516[i], s.gauge452[i], 12.0f, e.h);
        Lag(s.gauge496, 0.0f, 10.0f, e.h);
        Lag(s.gauge480[i], 0.0f, 18.0f, e.h);
        Lag(s.gauge420[i], 0.0f, 10.0f, e.h);
    }
    // Without injection, negative lift cuts the supply: the line empties by what is burnt and the
    // engine stops at zero. Otherwise it fills at once.
    if (af.fuelInjection == 0.0f) {
        if (s.liftCoefficient >= 0.0f) {
            s.fuelLine[i] = af.fuelLineCapacity;
        } else {
            s.fuelLine[i] -= used;
            if (s.fuelLine[i] <= 0.0f) running = 0;
        }
    }
    return power;
}

// Picks the gear, then finds the critical altitude hc, up to which the manifold pressure mc can be
// held. Below it power follows mc; above it power follows the rated pressure and the air density.
float Supercharged(const sEngineStep& e) {
    const sAirframeData& af = e.af;
    sFlightState& s = e.s;
    const int32_t i = e.i;
    int32_t& running = s.engineRunning[i];
    EngineSpeed(e);
    const float n = s.engineRpm[i];
    const float throttle = e.c.throttle[i];
    // Zero throttle still gives a third of the boost pressure, 50 / 150; 100 gives the whole of
    // it.
    const float t = (throttle + 50.0f) / 150.0f;
    const float mc = t * (e.c.boost[i] == 0 ? af.boost[0] : af.boost[1]);
    const float p0 = e.work.seaLevelPressure > 0.0f ? e.work.seaLevelPressure : 29.92f;
    const float rammed = af.ramFactor * s.dynamicPressure + s.pressureInHg;
    // Pressure altitude with ram counted in, so speed lowers it. At half of p0 it is about 18000
    // ft.
    const float hp = (std::pow(std::max(rammed / p0, 0.0f), 0.1901140684411f) * 518.67f - 518.67f) *
                     -280.8767849719685f;

    int32_t gear = 0;
    if (af.engineType == 2) {
        // Positions 0 and 1 force the gear. Otherwise a shift needs both the altitude and a climb
        // or descent to match, so level flight keeps the gear it has.
        const int32_t selector = e.c.superchargerGear[i];
        if (selector == 0 || selector == 1) {
            s.highGear[i] = selector;
        } else if (hp > af.shiftUpAltFt && s.verticalSpeedFps > 0.0f) {
            s.highGear[i] = 1;
        } else if (hp < af.shiftDownAltFt && s.verticalSpeedFps < 0.0f) {
            s.highGear[i] = 0;
        }
        gear = s.highGear[i] == 1 ? 1 : 0;
    }

    const float t0 = e.work.seaLevelTempF + 459.7f > 1.0f ? e.work.seaLevelTempF + 459.7f : 518.7f;
    const float lapse = e.work.lapseRate;
    float theta, sigma;
    // Above 36089 ft the temperature stays at 390 Rankine and density falls exponentially from
    // 0.297. Below, the floor of 0.05 keeps the base of the power positive.
    if (hp > 36089.0f) {
        theta = 390.0f / t0;
        sigma = std::exp(-0.00004807993f * (hp - 36089.0f)) * 0.2970676090706382f;
    } else {
        theta = std::max(1.0f + lapse * hp / t0, 0.05f);
        sigma = std::pow(theta, 4.25602188f);
    }
    const float exponent = af.manifoldExponent[gear];
    const float ratio = std::max(Ratio(mc, af.ratedManifold[gear]), 0.0f);
    // Without a lapse rate the air never thins: the engine stays below its critical altitude.
    float hc = 1e30f, pc = 0.0f;
    if (lapse != 0.0f) {
        // With mc at the rated pressure on a 59 F day this is (518.7 - 59 - 459.7) / lapse = 0 ft.
        hc =
            (std::pow(ratio, exponent * 0.14635f) * 518.7f - e.work.seaLevelTempF - 459.7f) / lapse;
        pc = p0 * std::pow(std::max(1.0f + lapse * hc / t0, 0.0f), 5.25602188f);
    }
    const float gearRatio = af.propGearRatio;
    const float loss = af.manifoldLoss * (gearRatio * n) * (gearRatio * n);
    float power = 0.0f;
    if (!running) {
        s.manifoldInHg[i] = rammed - loss;
    } else if (hp > hc) {
        power = std::pow(n, af.speedExponent[gear]) *
                std::pow(std::max(af.ratedManifold[gear], 0.0f), exponent) * af.powerFactor[gear] *
                std::pow(sigma, 1.3f);
        s.manifoldInHg[i] = af.ramFactor * s.dynamicPressure - pc + s.pressureInHg + mc - loss;
    } else {
        float x = n + af.speedOffset[gear];
        if (x < 0.0f) x = 0.01f;
        power = std::pow(std::max(0.0f, af.manifoldOffset[gear] + mc), exponent) *
                std::pow(theta, af.temperatureExponent[gear]) *
                std::pow(x, af.speedExponent[gear]) * af.powerFactor[gear];
        s.manifoldInHg[i] = mc;
    }

    float used = 0.0f;
    float heatInput = 0.0f;
    if (running) {
        used = DrawFuel(e, (float(e.c.mixture[i]) * af.mixtureFuelFactor + af.specificFuel * power +
                            af.fuelConstantPerS) *
                               e.h);
        s.fuelFlow[i] = used / e.h * 3600.0f;
        Lag(s.gauge436[i],
            Ratio(n, af.ratedRpm) * af.gauge13604 + (s.airTemperatureR - 491.7f) * 0.556f, 120.0f,
            e.h);
        Lag(s.gauge496, af.gauge13608, 5.0f, e.h);
        Lag(s.gauge480[i], af.gauge13600, 2.0f, e.h);
        heatInput = power * 0.25f;
    } else {
        s.fuelFlow[i] = 0.0f;
        Lag(s.gauge436[i], (s.airTemperatureR - 491.7f) * 0.556f, 1000.0f, e.h);
        Lag(s.gauge496, 0.0f, 10.0f, e.h);
        Lag(s.gauge480[i], 0.0f, 18.0f, e.h);
    }
    const float cowl = float(e.c.cowl[i]);
    Heat(s.gauge500[i], heatInput, ((cowl * 0.0125f + 0.517f) * e.v + 40.0f) * 6.0f, 147000.0f, e);

    const bool tankHolds = s.tankFuel[Tank(e)] > 0.0f;
    float& line = s.fuelLine[i];
    line = tankHolds ? af.fuelLineCapacity : line - used;
    if (af.fuelInjection != 0.0f) {
        line = tankHolds ? af.fuelLineCapacity : line - used;
    } else if (s.loadNormal < 0.0f || !tankHolds) {
        line -= used;
    } else {
        line = af.fuelLineCapacity;
    }
    if (line < 0.0f) running = 0;
    Lag(s.gauge420[i], af.gauge13612 * n, 4.0f, e.h);
    return power;
}

// Reads three thrust levels by Mach and altitude, blends them by throttle and boost, and lags the
// thrust toward the result. Returns 0 because the thrust is stored directly, and RunEngine skips
// the propeller.
float Jet(const sEngineStep& e) {
    const sAirframeData& af = e.af;
    sFlightState& s = e.s;
    const int32_t i = e.i;
    const int32_t running = s.engineRunning[i];
    float altitude = s.position[2];
    if (altitude >= af.highestAltitudeFt) altitude = af.highestAltitudeFt - 1.0f;
    const float mach = std::clamp(s.mach, 0.0f, std::max(af.highestMach - 0.01f, 0.0f));
    // Splits a value into a cell and the share of the way to the next: Mach 0.75 at a step of 0.5
    // gives row 1 and 0.5. Values outside the table stick to its edge, and a zero step gives cell
    // 0.
    auto cell = [](float value, float step, int32_t last, int32_t* index, float* fraction) {
        const float at = step > 0.0f ? value / step : 0.0f;
        if (!(at > 0.0f)) {
            *index = 0;
            *fraction = 0.0f;
        } else if (at >= float(last)) {
            *index = last;
            *fraction = 0.0f;
        } else {
            *index = int32_t(at);
            *fraction = at - float(*index);
        }
    };
    int32_t row, column;
    float fr, fc;
    cell(mach, af.machStep, 22, &row, &fr);
    cell(altitude, af.altitudeStepFt, 6, &column, &fc);
    // At the last row or column the neighbour is the cell itself, which keeps the read inside the
    // table.
    const int32_t row2 = std::min(row + 1, 22), column2 = std::min(column + 1, 6);
    float level[3];
    for (int32_t p = 0; p < 3; ++p) {
        auto at = [&](int32_t j, int32_t m) { return af.jetThrust[p + 3 * m + 21 * j]; };
        const float low = at(row, column) + (at(row, column2) - at(row, column)) * fc;
        const float high = at(row2, column) + (at(row2, column2) - at(row2, column)) * fc;
        level[p] = low + (high - low) * fr;
    }
    const float throttle = e.c.throttle[i];
    float thrust;
    if (throttle < 100.0f) {
        thrust = throttle / 100.0f * level[1] + (1.0f - throttle / 100.0f) * level[0];
    } else {
        const int32_t stage = e.c.boost[i];
        // From 100 throttle up, boost moves the thrust from level 1 toward level 2 by quarters;
        // stage 0 gives plain level 1, so there is no jump at 100.
        const float share = stage == 0   ? 0.0f
                            : stage == 1 ? 0.25f
                            : stage == 2 ? 0.5f
                            : stage == 3 ? 0.75f
                                         : 1.0f;
        thrust = share * level[2] + (1.0f - share) * level[1];
    }
    if (!running) thrust = 0.0f;
    Lag(s.thrust[i][0], thrust, af.engineLagS, e.h);
    s.thrust[i][1] = s.thrust[i][2] = 0.0f;
    Lag(s.engineRpm[i], float(running) * (throttle * 0.5f + 60.0f), af.engineLagS, e.h);
    // Fuel follows the lagged rpm, not the running flag, so a jet winding down can draw fuel until
    // its rpm is below 1.
    if (int32_t(s.engineRpm[i]) != 0) {
        const float lagged = s.thrust[i][0];
        float used = 0.0f;
        if (lagged != 0.0f) {
            used = e.c.boost[i] != 0
                       ? af.specificFuel * lagged * e.h * 1.702f
                       : (af.specificFuel * std::max(lagged, 0.0f) + af.fuelConstantPerS) * e.h;
        }
        used = DrawFuel(e, used);
        // Multiplied by fuelWeightPerUnit, so this flow is a weight per hour where the piston
        // types show tank units.
        s.fuelFlow[i] = used * (af.fuelWeightPerUnit / e.h) * 3600.0f;
    } else {
        s.fuelFlow[i] = 0.0f;
    }
    return 0.0f;
}

float Turboprop(const sEngineStep& e) {
    const sAirframeData& af = e.af;
    sFlightState& s = e.s;
    const int32_t i = e.i;
    // Takes the cell at or below the value without blending: 7400 ft at a step of 2000 gives row
    // 3.
    auto index = [](float value, float step, int32_t last) {
        const float at = step > 0.0f ? value / step : 0.0f;
        if (!(at > 0.0f)) return 0;
        return at >= float(last) ? last : int32_t(at);
    };
    const int32_t row = index(s.position[2], af.altitudeStepFt, kTorqueRows - 1);
    const int32_t column = index((s.airTemperatureR - 491.87f) * 0.555555555f - af.lowestTempC,
                                 af.temperatureStepC, kTorqueColumns - 1);
    const float tableTorque =
        std::min(af.torqueTable[row][column] + e.v * 28.0f * 0.0032819166393173614f, 955.0f);
    if (e.c.propLever > 40) e.c.throttle[i] += float(e.c.propLever - 40);
    EngineSpeed(e);
    const float throttle = e.c.throttle[i];
    // Torque heads for a tenth of tableTorque at zero throttle and the whole of it at 100.
    Lag(s.torque, (throttle * 0.009f + 0.1f) * tableTorque, 3.0f, e.h);
    Lag(s.torqueLagged, throttle * 0.4f + 60.0f, 3.0f, e.h);
    return Ratio(s.engineRpm[i], af.turbopropPower2 * af.ratedRpm) * af.turbopropPower1 * s.torque;
}

}  // namespace

// Settles whether the engine runs, then hands it to the function for its type. The fuel check
// comes after the starter and the restart, so it overrules a start made in the same call.
float RunEngine(int32_t engine, sFlightControls& controls, sFlightState& state,
                const sAirframeData& af, const sTableWork& work) {
    if (engine < 0 || engine >= kMaxEngines) return 0.0f;
    const sEngineStep e{engine, controls, state, af, work, work.h, state.tasFps};
    int32_t& sw = controls.engineSwitch[engine];
    int32_t& running = state.engineRunning[engine];
    const int32_t type = af.engineType;
    // Position 4 is momentary: it starts the engine and drops back to 3 at once.
    if (sw == 4) {
        running = 1;
        sw = 3;
    }
    if (sw == 0) running = 0;
    const float tank = state.tankFuel[Tank(e)];
    // A turning engine restarts without the starter: type 0 at any switch position but 0, types 1
    // and 2 only at 3. Types 3 and 4 need position 4.
    if (!running && sw != 0 && state.fuelLine[engine] > 0.0f && state.engineRpm[engine] > 100.0f &&
        controls.mixture[engine] > 5 && tank > 0.0f &&
        (type == 0 || ((type == 1 || type == 2) && sw == 3))) {
        running = 1;
    }
    if ((type == 0 || type == 3 || type == 4) && tank < 1.0f) running = 0;

    float power = 0.0f;
    switch (type) {
        case 0:
            power = NormallyAspirated(e);
            break;
        case 1:
        case 2:
            power = Supercharged(e);
            break;
        case 3:
            return Jet(e);
        case 4:
            for (float& v : state.thrust[engine]) v = 0.0f;
            power = Turboprop(e);
            break;
        default:
            return 0.0f;
    }
    // Comes last because it takes the power worked out above.
    RunPropeller(engine, power, controls, state, af);
    return power;
}
