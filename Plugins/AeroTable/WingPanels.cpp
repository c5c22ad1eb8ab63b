// The eight wing panels: each panel's own flow, lift, drag and moment from its linked tables.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Plugins/AeroTable/TableModel.h"
#include "Plugins/AeroTable/Vec3.h"

namespace {

// Sums lift, drag and moment over the wing panels. Each panel takes its own air velocity,
// including the part from body rotation, turns it into an angle, and reads its coefficients
// through the table ids it carries. The force is summed in body axes and rotated by s.rotation at
// the end, while the moment stays in body axes. The overall lift and drag coefficients are written
// back into the flight state.
constexpr float kPi = 3.1415927f;

// Link ids to tables; an unknown id reads as no table (zero).
const float* AngleTableFor(const sAirframeData& af, int32_t id) {
    switch (id) {
        case kTableLiftInner:
            return af.liftInner;
        case kTableLiftOuter:
            return af.liftOuter;
        case kTableDragInner:
            return af.dragInner;
        case kTableDragOuter:
            return af.dragOuter;
        case kTablePanelMoment:
            return af.panelMoment;
        default:
            return nullptr;
    }
}

// Offset 0 stands for no table, so none of these flap tables may become the first member of
// sAirframeData.
size_t FlapOffsetFor(int32_t id) {
    switch (id) {
        case kTableFlapLift:
            return offsetof(sAirframeData, flapLift);
        case kTableFlapMoment:
            return offsetof(sAirframeData, flapMoment);
        case kTableFlapDrag:
            return offsetof(sAirframeData, flapDrag);
        default:
            return 0;
    }
}

float Look(const sAirframeData& af, int32_t id, float degrees) {
    const float* table = AngleTableFor(af, id);
    return table ? AngleTable(table, degrees) : 0.0f;
}

float LookFlap(const sAirframeData& af, int32_t id, float degrees) {
    const size_t offset = FlapOffsetFor(id);
    return offset ? FlapTable(af, offset, degrees) : 0.0f;
}

}  // namespace

void WingPanels(float* forceModel, float* momentBody, const sAirframeData& af, sFlightState& s,
                const sFlightControls& c) {
    const float rates[3] = {s.rollRate, s.pitchRate, s.yawRate};
    float force[3] = {}, moment[3] = {};
    float liftSum[3] = {}, dragSum[3] = {};
    const float flap = s.flapAngleDeg;
    const float clZero = FlapTable(af, offsetof(sAirframeData, clZeroInducedFlap), flap);
    const float efficiency = FlapTable(af, offsetof(sAirframeData, inducedEfficiency), flap);
    const float inducedDivisor = efficiency * af.aspectRatio * 3.1415927f;
    for (const sWingPanel& p : af.panels) {
        float local[3];
        PointVelocity(s.bodyAirVelocity, rates, p.position, local);
        const float speed2 = Dot(local, local);
        float direction[3] = {local[0], local[1], local[2]};
        Normalise(direction);
        // A quarter turn less the angle between flow and normal, so flow along the panel gives 0.
        // Rounding can push the dot product just past 1, where acos would return NaN.
        float alpha = 1.5707963f - std::acos(std::clamp(Dot(direction, p.normal), -1.0f, 1.0f));
        // Flow from behind the panel (a tail slide, a pivot on the ground) meets the trailing
        // edge first: its angle lies beyond 90 degrees, where the tables hold the reversed
        // section, so the panel still damps the motion that made the flow.
        float chord[3];
        Cross(p.span, p.normal, chord);
        // The sign is kept: 10 degrees becomes 170, and -10 becomes -170.
        if (Dot(direction, chord) > 0.0f) alpha = (alpha >= 0.0f ? kPi : -kPi) - alpha;
        const float q = s.density * speed2 / 2.0f;
        const float side = Sign(p.position[1]);
        // Flap 20 with differential 5 gives 25 on the positive side and 15 on the other. A panel
        // at position 0 has side 0 and gets neither differential flap nor aileron.
        const float flapArgument = side * s.differentialFlap + flap;
        const float alphaDeg = alpha * kDegPerRad;

        // Trim counts a tenth of the stick. The result shifts the angle of the lift lookup only;
        // the drag and moment tables see the plain alpha.
        const float aileron = (float(c.aileron) + float(c.aileronTrim) * 0.1f) * side *
                              p.controlGain * af.aileronFactor;
        const float cl = Look(af, p.liftTable, alphaDeg + aileron) +
                         LookFlap(af, p.flapLiftTable, flapArgument) +
                         s.groundEffect * af.groundEffectLift;
        float liftDirection[3];
        // Not normalised: the vector shortens as the flow turns along the span, and the lift falls
        // with it.
        Cross(direction, p.span, liftDirection);
        float induced = 0.0f;
        if (inducedDivisor != 0.0f) {
            // The absolute value is needed because pow of a negative base with a fractional
            // exponent is NaN.
            induced = std::pow(std::fabs(cl - clZero), af.inducedDragExponent) / inducedDivisor;
        }
        const float cd =
            LookFlap(af, p.flapDragTable, flapArgument) + Look(af, p.dragTable, alphaDeg) + induced;
        const float cm = LookFlap(af, p.flapMomentTable, flap) + Look(af, p.momentTable, alphaDeg);
        const float m = cm * p.chord * p.area * q;
        float panelForce[3];
        for (int i = 0; i < 3; ++i) {
            const float lift = p.area * q * cl * liftDirection[i];
            const float drag = -(cd * p.area * q) * direction[i];
            // Lift and drag are also summed apart from the total force, for the coefficients after
            // the loop.
            liftSum[i] += lift;
            dragSum[i] += drag;
            panelForce[i] = lift + drag;
            force[i] += panelForce[i];
        }
        float arm[3];
        Cross(p.position, panelForce, arm);
        // The cross product is negated to match PointVelocity, which uses minus the body rates.
        // The section moment m acts about the span axis and is added to the second and third
        // components only.
        moment[0] += -arm[0];
        moment[1] += p.span[1] * m - arm[1];
        moment[2] += p.span[2] * m - arm[2];
    }
    // For this airframe name moment[2] fades from full at 250 knots to none at 300, with half left
    // at 275. The force cap comes after the sums, so moments and lift coefficient still reflect
    // the uncapped lift.
    if (std::strcmp(af.name, "VUZO") == 0) {
        const float knots = s.tasKnots;
        if (knots > 300.0f)
            moment[2] = 0.0f;
        else if (knots > 250.0f)
            moment[2] *= (300.0f - knots) * 0.02f;
        force[2] = std::min(force[2], 7.5f * -s.weightNegLb);
    }
    const float reference = s.dynamicPressure * af.wingArea;
    // With no dynamic pressure the coefficients keep their earlier values. Length has no sign, so
    // the lift coefficient takes its sign from the third component of the lift sum.
    if (reference != 0.0f) {
        s.liftCoefficient = Sign(liftSum[2]) * Length(liftSum) / reference;
        s.dragCoefficient = Length(dragSum) / reference;
    }
    for (int i = 0; i < 3; ++i) momentBody[i] = moment[i];
    MatVec(s.rotation, force, forceModel);
}
