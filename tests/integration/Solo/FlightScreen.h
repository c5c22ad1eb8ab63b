#pragma once
// What a player reads off the flight screen through the real window in the open cockpit view
// (F1, then Backspace: the view over the nose with the gunsight and the status bar): the bar's
// speed, height and heading, the horizon's tilt and where the sight stands against it, and a
// runway seen ahead.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "Include/Units.h"
#include "tests/integration/GameWindow.h"
#include "tests/integration/Solo/StatusBar.h"
#include "tests/support/CircuitPilot.h"

class cFlightScreen {
  public:
    // The view's scale at the sight, and the sight's place in the 640 x 480 picture.
    static constexpr double kDegPerPixel = 0.15;
    static constexpr int32_t kSightX = 320, kSightY = 240;
    // The view's focal length in pixels.
    static constexpr double kFocalPx = kDegreesPerRadian / kDegPerPixel;
    // The fewest pixels of grey taken for a runway.
    static constexpr int32_t kLeastRunwayPixels = 12;
    // The trim settings stand in the picture's lower right corner once a trim key was pressed:
    // from this column rightwards and this row downwards.
    static constexpr int32_t kTrimX = 480, kTrimY = 390;

    // A point this many pixels right of the sight bears this many degrees right of the nose,
    // and back: "about 10 degrees for each fifth of the way from the gunsight to the picture's
    // side" (64 pixels; the side itself, 320 pixels out, is 40 degrees off).
    static double DegreesRight(double px) { return std::atan(px / kFocalPx) * kDegreesPerRadian; }
    static double PixelsRight(double deg) { return std::tan(deg / kDegreesPerRadian) * kFocalPx; }

    cFlightScreen(cGameWindow& w, sShotImage rollers) : mW(w), mRollers(std::move(rollers)) {}

    int32_t Number(sBarNumber number) { return ReadBarNumber(mW, mRollers, number); }

    // The field's height and the runway's heading, read on the runway before the start: the
    // runway's place ahead is worked out from them.
    void SetField(int32_t feet, int32_t runwayHeading) {
        mFieldFeet = feet;
        mRunwayHeading = runwayHeading;
    }

    // The ground is green or brown and the sea and the river a dark blue; the sky is a light
    // blue and its clouds white, and the sun's glow and its flare, warm as some of them are, are
    // bright in every colour.
    static bool Ground(const uint8_t* p) {
        const bool land =
            (p[1] > p[2] + 8 || p[0] > p[2] + 8) && std::min({p[0], p[1], p[2]}) < 150;
        const bool water = p[0] < 60 && p[1] < 100 && p[2] > p[1];
        return land || water;
    }
    // The runway's tarmac: a middling grey.
    static bool Tarmac(const uint8_t* p) {
        return std::abs(p[0] - p[1]) < 14 && std::abs(p[1] - p[2]) < 14 && p[0] > 35 && p[0] < 140;
    }

    // The runway's asphalt: a grey without a tint (the river's and the village's greys are
    // bluish or warm).
    static bool Asphalt(const uint8_t* p) {
        const int32_t lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
        return hi - lo <= 4 && lo > 35 && hi < 140;
    }

    // One look: a new picture and what it shows (its time is the caller's).
    sPilotLook Look() {
        mW.Look();
        sPilotLook look;
        look.mph = Number(kSpeedMph);
        look.feet = Number(kAltitudeFt);
        look.heading = Number(kHeading);
        mPicture = mW.DesktopPicture();
        const sShotImage& picture = mPicture;
        mHorizonY = std::numeric_limits<double>::quiet_NaN();
        // The ground's upper edge in columns left and right of the sight.
        std::vector<std::pair<double, double>> edge;
        int32_t allSky = 0, allGround = 0;
        for (int32_t x = 40; x <= 600; x += 40) {
            if (x > 240 && x < 400) continue;
            const int32_t bottom = x > kTrimX ? kTrimY : 470;
            int32_t y = 30;
            while (y < bottom && !Ground(picture.At(x, y))) ++y;
            if (y == 30)
                ++allGround;
            else if (y == bottom)
                ++allSky;
            else
                edge.push_back({double(x), double(y)});
        }
        if (edge.size() >= 4) {
            // The median of the slopes between pairs of columns: a dark patch or a light
            // runway in one column does not tip the line.
            std::vector<double> slopes, levels;
            for (size_t i = 0; i < edge.size(); ++i)
                for (size_t j = i + 1; j < edge.size(); ++j)
                    slopes.push_back((edge[j].second - edge[i].second) /
                                     (edge[j].first - edge[i].first));
            std::nth_element(slopes.begin(), slopes.begin() + slopes.size() / 2, slopes.end());
            const double slope = slopes[slopes.size() / 2];
            for (auto [x, y] : edge) levels.push_back(y + slope * (double(kSightX) - x));
            std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
            const double atCentre = levels[levels.size() / 2];
            look.horizon = look.edge = true;
            const double tilt = std::atan(slope);
            look.bankDeg = tilt * kDegreesPerRadian;
            // The nose's angle is the sight's distance from the line, across it: in a bank the
            // distance straight down the picture is longer.
            look.noseDeg = (atCentre - double(kSightY)) * kDegPerPixel * std::cos(tilt);
            mHorizonY = atCentre;
            mTilt = tilt;
            if (std::fabs(look.bankDeg) < 6.0) look.runwayAsideM = RunwayAside(atCentre, look);
        } else if (allSky > allGround) {
            look.horizon = true;  // only sky: the nose well up, the bank unknown
            look.bankDeg = mLastBankDeg;
            look.noseDeg = 30.0;
        } else if (allGround > 0) {
            look.horizon = true;
            look.bankDeg = mLastBankDeg;
            look.noseDeg = -30.0;
        }
        if (edge.size() >= 4) mLastBankDeg = look.bankDeg;
        return look;
    }
    // The runway as the last picture shows it, in the horizon's frame: across the picture from
    // the sight (pixels, positive to the right) and down from the horizon (pixels), its near end
    // (the lowest point of its grey) and its far end (the highest).
    struct sRunwaySight {
        double nearAcross = 0.0, nearBelow = 0.0, farAcross = 0.0, farBelow = 0.0;
        int32_t pixels = 0;
        double nearBelowSight = 0.0;  // the near end below the gunsight, pixels
        bool cut = false;  // it runs out of the picture's foot: the near end is under the nose
        // The lean of its middle line from upright, degrees, positive when its foot stands right
        // of its top (the aircraft left of the line), over `tall` pixels of the strip's height.
        double leanDeg = 0.0, tall = 0.0;
    };
    // A patch of asphalt below the horizon: a runway within about 2 km shows its nearest few
    // hundred metres as a sliver of a few pixels, one close by fills the foot of the picture. Of
    // several, the one whose near end stands nearest `nearAcross` pixels right of the sight, or
    // without it the one whose near end stands lowest (the nearest).
    bool Runway(sRunwaySight* sight, const double* nearAcross = nullptr) const {
        if (!std::isfinite(mHorizonY) || mPicture.height < 480) return false;
        const int32_t w = mPicture.width, h = mPicture.height;
        const double c = std::cos(mTilt), s = std::sin(mTilt);
        // Down from the horizon, across the picture from the sight, in the horizon's frame.
        auto below = [&](double x, double y) {
            return -(x - kSightX) * s + (y - kSightY) * c - (mHorizonY - kSightY) * c;
        };
        auto across = [&](double x, double y) { return (x - kSightX) * c + (y - kSightY) * s; };
        std::vector<uint8_t> mask(size_t(w) * h, 0);
        for (int32_t y = 20; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (x >= kTrimX && y >= kTrimY) continue;
                if (Asphalt(mPicture.At(x, y)) && below(x, y) > 1.0) mask[size_t(y) * w + x] = 1;
            }
        // Patches joined across gaps of a pixel.
        std::vector<int32_t> patch(mask.size(), -1), stack;
        struct sPatch {
            int32_t size;
            double lowest, lowestAcross;
        };
        std::vector<sPatch> patches;
        for (size_t i = 0; i < mask.size(); ++i) {
            if (!mask[i] || patch[i] >= 0) continue;
            const int32_t id = int32_t(patches.size());
            int32_t size = 0;
            double lowest = -1e9, lowestAcross = 0.0;
            stack.assign(1, int32_t(i));
            patch[i] = id;
            while (!stack.empty()) {
                const int32_t at = stack.back();
                stack.pop_back();
                ++size;
                const int32_t x = at % w, y = at / w;
                if (below(x, y) > lowest) lowest = below(x, y), lowestAcross = across(x, y);
                for (int32_t dy = -2; dy <= 2; ++dy)
                    for (int32_t dx = -2; dx <= 2; ++dx) {
                        const int32_t nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        const size_t n = size_t(ny) * w + nx;
                        if (mask[n] && patch[n] < 0) patch[n] = id, stack.push_back(int32_t(n));
                    }
            }
            patches.push_back({size, lowest, lowestAcross});
        }
        // A speck beside a runway (a hangar, a cottage's shadow) is not taken for one.
        int32_t largest = 0;
        for (const sPatch& p : patches) largest = std::max(largest, p.size);
        const int32_t least = std::max(kLeastRunwayPixels, largest / 4);
        int32_t best = -1;
        for (int32_t id = 0; id < int32_t(patches.size()); ++id)
            if (patches[id].size >= least &&
                (best < 0 || (nearAcross ? std::fabs(patches[id].lowestAcross - *nearAcross) <
                                               std::fabs(patches[best].lowestAcross - *nearAcross)
                                         : patches[id].lowest > patches[best].lowest)))
                best = id;
        if (best < 0) return false;
        const double lowest = patches[best].lowest;
        double highest = 1e9;
        for (size_t i = 0; i < mask.size(); ++i)
            if (patch[i] == best) highest = std::min(highest, below(double(i % w), double(i / w)));
        // Each end's middle: the mean of its pixels within a pixel and a half of it.
        double nearSum = 0.0, farSum = 0.0;
        int32_t nearN = 0, farN = 0;
        for (size_t i = 0; i < mask.size(); ++i) {
            if (patch[i] != best) continue;
            const double x = double(i % w), y = double(i / w), b = below(x, y);
            if (b > lowest - 1.5) nearSum += across(x, y), ++nearN;
            if (b < highest + 1.5) farSum += across(x, y), ++farN;
        }
        sight->nearBelow = lowest, sight->farBelow = highest;
        sight->nearAcross = nearSum / nearN, sight->farAcross = farSum / farN;
        sight->pixels = patches[best].size;
        sight->nearBelowSight = lowest + (mHorizonY - kSightY) * c;
        sight->cut = false;
        for (int32_t x = 0; x < w && !sight->cut; ++x)
            sight->cut = patch[size_t(h - 1) * w + x] == best;
        // The middle line: each pixel row's middle across, in the horizon's frame, the rows the
        // picture's edges or the trim settings clip left out; the line through them fitted.
        const int32_t bands = int32_t(std::ceil(lowest - highest)) + 1;
        std::vector<double> sum(size_t(bands), 0.0);
        std::vector<int32_t> count(size_t(bands), 0);
        std::vector<bool> clipped(size_t(bands), false);
        for (size_t i = 0; i < mask.size(); ++i) {
            if (patch[i] != best) continue;
            const int32_t x = int32_t(i % w), y = int32_t(i / w);
            const size_t band = size_t(std::clamp(int32_t(below(x, y) - highest), 0, bands - 1));
            sum[band] += across(x, y), ++count[band];
            if (x == 0 || x == w - 1 || y == h - 1 || (x == kTrimX - 1 && y >= kTrimY) ||
                (y == kTrimY && x >= kTrimX))
                clipped[band] = true;
        }
        double n = 0.0, sb = 0.0, sa = 0.0, sbb = 0.0, sba = 0.0, top = 1e9, foot = -1e9;
        for (int32_t b = 0; b < bands; ++b) {
            if (!count[size_t(b)] || clipped[size_t(b)]) continue;
            const double a = sum[size_t(b)] / count[size_t(b)];
            n += 1, sb += b, sa += a, sbb += double(b) * b, sba += double(b) * a;
            top = std::min(top, double(b)), foot = std::max(foot, double(b));
        }
        sight->tall = n >= 2 ? foot - top : 0.0;
        const double spread = n * sbb - sb * sb;
        sight->leanDeg =
            n >= 2 && spread > 0 ? std::atan((n * sba - sb * sa) / spread) * kDegreesPerRadian : 0;
        return true;
    }

    // The last look's picture, and the horizon's height at the sight in it (NaN when unseen).
    const sShotImage& Picture() const { return mPicture; }
    double HorizonY() const { return mHorizonY; }

    // Where the runway ahead puts the aircraft, metres right of its line, from the tarmac's grey
    // in the rows well below the horizon: the runway nearest the sight in each row (its white
    // dashes bridged), the ground's distance at that row from the height, and the runway's
    // heading against the aircraft's. NaN when no runway is in sight.
    double RunwayAside(double horizonY, const sPilotLook& look) const {
        const double heightM = (look.feet - mFieldFeet) * 0.3048;
        if (mFieldFeet < 0 || heightM < 10.0) return std::numeric_limits<double>::quiet_NaN();
        const double turned = std::sin((look.heading - mRunwayHeading) / kDegreesPerRadian);
        std::vector<double> asides;
        for (int32_t y = int32_t(horizonY) + 60; y < 470; y += 10) {
            double nearest = 0.0;
            if (!NearestTarmac(y, &nearest)) continue;
            const double forwardM = heightM * kFocalPx / (y - horizonY);
            asides.push_back(
                -(heightM * (nearest - double(kSightX)) / (y - horizonY) + forwardM * turned));
        }
        if (asides.size() < 4) return std::numeric_limits<double>::quiet_NaN();
        std::nth_element(asides.begin(), asides.begin() + asides.size() / 2, asides.end());
        return asides[asides.size() / 2];
    }

    // The middle of the grey stretch nearest the sight in a row of the last picture (gaps of a
    // dash or less bridged, stretches of 8 pixels and more); false when the row has none.
    bool NearestTarmac(int32_t y, double* middle) const {
        if (y < 0 || y >= mPicture.height) return false;
        std::vector<std::pair<int32_t, int32_t>> stretches;
        const int32_t right = y > kTrimY ? kTrimX : 640;
        for (int32_t x = 0; x < right; ++x) {
            if (!Tarmac(mPicture.At(x, y))) continue;
            if (stretches.empty() || x - stretches.back().second > 8)
                stretches.push_back({x, x});
            else
                stretches.back().second = x;
        }
        double nearest = -1.0;
        for (auto [from, to] : stretches) {
            const double m = (from + to) / 2.0;
            if (to - from >= 8 &&
                (nearest < 0.0 || std::fabs(m - kSightX) < std::fabs(nearest - kSightX)))
                nearest = m;
        }
        if (nearest < 0.0) return false;
        *middle = nearest;
        return true;
    }

  private:
    cGameWindow& mW;
    sShotImage mRollers;
    sShotImage mPicture;
    double mLastBankDeg = 0.0, mHorizonY = 0.0, mTilt = 0.0;
    int32_t mFieldFeet = -1, mRunwayHeading = 0;
};
