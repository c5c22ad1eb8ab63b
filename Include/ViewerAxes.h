#pragma once
// What a listener hears where: an offset turned into a viewer's own axes.
#include <cmath>

// An offset in the world's axes taken along the right, up and forward axes of a viewer with the
// given pitch, roll and heading (radians): the rows of the engine's matrix for those angles, whose
// forward at heading h and no pitch is (-sin h, 0, cos h). What a listener hears where.
inline void ViewerAxes(double pitch, double roll, double heading, const double offset[3],
                       double out[3]) {
    const double sp = std::sin(pitch), cp = std::cos(pitch);
    const double sh = std::sin(heading), ch = std::cos(heading);
    const double sr = std::sin(roll), cr = std::cos(roll);
    const double rows[3][3] = {{ch * cr - sp * sh * sr, -cp * sr, sp * ch * sr + sh * cr},
                               {sp * sh * cr + ch * sr, cp * cr, sh * sr - sp * ch * cr},
                               {-cp * sh, sp, cp * ch}};
    for (int i = 0; i < 3; ++i)
        out[i] = rows[i][0] * offset[0] + rows[i][1] * offset[1] + rows[i][2] * offset[2];
}
