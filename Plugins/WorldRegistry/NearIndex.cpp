/*
 * Files ids by the ground squares their boxes cover and collects the ids near a box or a track.
 * File turns a box into a range of squares, Enter writes the id into their lists and Leave takes
 * it out again; Near and Along choose the cheapest way through squares, blocks or the whole map
 * and append what they find to the caller's list. The square lists, the block lists and the places
 * remembered for each id point at one another, so a change to one must be carried into the others.
 * Otherwise a later removal would take out the wrong id.
 */
#include "Plugins/WorldRegistry/NearIndex.h"

#include <algorithm>
#include <cmath>

namespace {

// 1 << 16 is 65536 world units, which at 1024 units to the metre makes 64 m.
constexpr int kSquareShift = 16;  // 64 m squares
constexpr double kSquareWu = double(int64_t(1) << kSquareShift);
constexpr int kBlockShift = 7;  // 128 x 128 squares a block
constexpr int64_t kBlockSquares = int64_t(1) << kBlockShift;
// Square coordinates stay inside this, so keys and counts never overflow; world units never
// reach past it.
constexpr int64_t kSquareLimit = int64_t(1) << 17;
// A sphere wider than this many squares on an axis is offered to every search instead.
constexpr int64_t kWideSquares = 32;
// Searches over fewer squares than this look them up one by one.
constexpr int64_t kDirectSquares = 64;

}  // namespace

uint64_t cNearIndex::Key(int64_t x, int64_t z) {
    // z goes through an unsigned type so that a negative one does not spill its sign bits into the
    // half of x: (1, -1) gives 0x00000001FFFFFFFF. Readers of a key cast each half back to int32_t
    // to regain the sign.
    return (uint64_t(uint32_t(int32_t(x))) << 32) | uint32_t(int32_t(z));
}

int64_t cNearIndex::SquareOf(double wu) {
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(wu)) return 0;
    // Floor rather than truncation: -1 belongs to square -1, where truncation would make square 0
    // twice as wide as the others. The clamp comes before the conversion, so infinities end at the
    // limit.
    const double square = std::floor(wu / kSquareWu);
    return int64_t(std::clamp(square, double(-kSquareLimit), double(kSquareLimit)));
}

size_t cNearIndex::SlotIndex(const sSquares& squares, int64_t x, int64_t z) {
    if (squares.wide) return 0;
    // Counts in the order in which Enter fills the slots, and must change along with it. With x0 =
    // 2 and z0..z1 = 5..7, square (3, 6) is at 1 * 3 + 1 = 4.
    return size_t((x - squares.x0) * (squares.z1 - squares.z0 + 1) + (z - squares.z0));
}

void cNearIndex::Enter(uint32_t id, sFiled* filed) {
    const sSquares& squares = filed->squares;
    filed->slots.clear();
    if (squares.wide) {
        filed->slots.push_back(uint32_t(mWide.size()));
        mWide.push_back(id);
        return;
    }
    for (int64_t x = squares.x0; x <= squares.x1; ++x) {
        for (int64_t z = squares.z0; z <= squares.z1; ++z) {
            sSquare& square = mSquares[Key(x, z)];
            // An empty list means the square was only now made by the lookup, so it is entered in
            // its block once, with its first id.
            if (square.ids.empty()) {
                std::vector<uint64_t>& held = mBlocks[Key(x >> kBlockShift, z >> kBlockShift)];
                square.blockSlot = uint32_t(held.size());
                held.push_back(Key(x, z));
            }
            // The size before the push is the place the id is about to take.
            filed->slots.push_back(uint32_t(square.ids.size()));
            square.ids.push_back(id);
        }
    }
}

// Works from the squares and slots as they were entered, so it must run before either is
// overwritten and while the filing is still in mFiled.
void cNearIndex::Leave(const sFiled& filed) {
    const sSquares& squares = filed.squares;
    // The id at `slot` goes; the list's last entry takes its place and is told so.
    auto drop = [this](std::vector<uint32_t>* ids, uint32_t slot, int64_t x, int64_t z) {
        // Removing slot 0 of {7, 8, 9} shortens the list to {7, 8}, puts 9 in place of 7 and
        // records 0 as the slot of 9 for this square.
        const uint32_t last = ids->back();
        ids->pop_back();
        // The id that left was itself the last one, so there is no gap to close.
        if (slot >= ids->size()) return;
        (*ids)[slot] = last;
        auto moved = mFiled.find(last);
        if (moved != mFiled.end())
            moved->second.slots[SlotIndex(moved->second.squares, x, z)] = slot;
    };
    if (squares.wide) {
        drop(&mWide, filed.slots[0], 0, 0);
        return;
    }
    for (int64_t x = squares.x0; x <= squares.x1; ++x) {
        for (int64_t z = squares.z0; z <= squares.z1; ++z) {
            auto square = mSquares.find(Key(x, z));
            if (square == mSquares.end()) continue;
            drop(&square->second.ids, filed.slots[SlotIndex(squares, x, z)], x, z);
            if (!square->second.ids.empty()) continue;
            // Copied out first, because the erase below destroys the square that holds it.
            const uint32_t blockSlot = square->second.blockSlot;
            mSquares.erase(square);
            auto block = mBlocks.find(Key(x >> kBlockShift, z >> kBlockShift));
            if (block == mBlocks.end()) continue;
            std::vector<uint64_t>& held = block->second;
            const uint64_t last = held.back();
            held.pop_back();
            // The same closing of a gap, one level up: the block's last key moves into the hole,
            // and its square has to learn the new place.
            if (blockSlot < held.size()) {
                held[blockSlot] = last;
                mSquares[last].blockSlot = blockSlot;
            }
            // Empty blocks are dropped, so a block's mere presence in the map tells Along that it
            // holds someone.
            if (held.empty()) mBlocks.erase(block);
        }
    }
}

void cNearIndex::File(uint32_t id, const sBox& box, int32_t filedX, int32_t filedZ) {
    sSquares squares{SquareOf(double(box.x0)),
                     SquareOf(double(box.z0)),
                     SquareOf(double(box.x1)),
                     SquareOf(double(box.z1)),
                     false,
                     filedX,
                     filedZ};
    // The ends are inclusive, so a difference of 31 is 32 squares and still filed by square, while
    // 32 is already wide. This bounds a filing to 32 x 32 = 1024 slots.
    squares.wide =
        squares.x1 - squares.x0 >= kWideSquares || squares.z1 - squares.z0 >= kWideSquares;
    auto filed = mFiled.find(id);
    if (filed != mFiled.end()) {
        sFiled& was = filed->second;
        const sSquares& at = was.squares;
        const bool same = at.wide == squares.wide && at.x0 == squares.x0 && at.z0 == squares.z0 &&
                          at.x1 == squares.x1 && at.z1 == squares.z1;
        // The filed point is renewed even when the squares stay the same, since FiledAt reports
        // it; the early return below then spares all list work.
        was.squares.filedX = filedX;
        was.squares.filedZ = filedZ;
        if (same) return;
        // The old squares must still be in place here, as Leave finds the lists through them.
        Leave(was);
        was.squares = squares;
        Enter(id, &was);
        return;
    }
    // The record is stored before it is entered, so that Enter writes the slots into the stored
    // copy.
    Enter(id, &mFiled.emplace(id, sFiled{squares, {}}).first->second);
}

void cNearIndex::Unfile(uint32_t id) {
    auto filed = mFiled.find(id);
    if (filed == mFiled.end()) return;
    Leave(filed->second);
    mFiled.erase(filed);
}

void cNearIndex::Clear() {
    mSquares.clear();
    mBlocks.clear();
    mFiled.clear();
    mWide.clear();
}

// The outputs are left untouched when the id is not filed.
bool cNearIndex::FiledAt(uint32_t id, int32_t* x, int32_t* z) const {
    auto filed = mFiled.find(id);
    if (filed == mFiled.end()) return false;
    *x = filed->second.squares.filedX;
    *z = filed->second.squares.filedZ;
    return true;
}

void cNearIndex::AppendSquare(int64_t x, int64_t z, std::vector<uint32_t>* out) const {
    auto square = mSquares.find(Key(x, z));
    if (square != mSquares.end())
        out->insert(out->end(), square->second.ids.begin(), square->second.ids.end());
}

template <class tInside>
void cNearIndex::AppendBlock(int64_t bx, int64_t bz, int64_t x0, int64_t z0, int64_t x1, int64_t z1,
                             tInside inside, std::vector<uint32_t>* out) const {
    auto block = mBlocks.find(Key(bx, bz));
    if (block == mBlocks.end()) return;
    // The rectangle is cut to the block: block -1 covers the squares -128 to -1. Without the cut
    // the direct lookup below would step outside the block and add ids that a neighbouring block
    // adds too.
    x0 = std::max(x0, bx << kBlockShift);
    x1 = std::min(x1, (bx << kBlockShift) + kBlockSquares - 1);
    z0 = std::max(z0, bz << kBlockShift);
    z1 = std::min(z1, (bz << kBlockShift) + kBlockSquares - 1);
    if (x0 > x1 || z0 > z1) return;
    if ((x1 - x0 + 1) * (z1 - z0 + 1) < int64_t(block->second.size())) {
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t z = z0; z <= z1; ++z)
                if (inside(x, z)) AppendSquare(x, z, out);
        return;
    }
    for (uint64_t key : block->second) {
        const int64_t x = int32_t(key >> 32), z = int32_t(uint32_t(key));
        if (x >= x0 && x <= x1 && z >= z0 && z <= z1 && inside(x, z)) AppendSquare(x, z, out);
    }
}

// Wide ids come without a test of place, so the caller's exact test alone rules them out.
void cNearIndex::AppendWide(std::vector<uint32_t>* out) const {
    out->insert(out->end(), mWide.begin(), mWide.end());
}

void cNearIndex::Near(const sBox& box, std::vector<uint32_t>* out) const {
    const int64_t x0 = SquareOf(double(box.x0)), z0 = SquareOf(double(box.z0));
    const int64_t x1 = SquareOf(double(box.x1)), z1 = SquareOf(double(box.z1));
    // A box turned inside out matches no square and yields only the wide ids.
    if (x0 <= x1 && z0 <= z1) {
        const int64_t squares = (x1 - x0 + 1) * (z1 - z0 + 1);
        const int64_t blocks = ((x1 >> kBlockShift) - (x0 >> kBlockShift) + 1) *
                               ((z1 >> kBlockShift) - (z0 >> kBlockShift) + 1);
        // A search of 200 m to each side spans 400 m, at most 8 squares an axis, so it stays
        // within 64 direct lookups.
        if (squares <= kDirectSquares) {
            for (int64_t x = x0; x <= x1; ++x)
                for (int64_t z = z0; z <= z1; ++z) AppendSquare(x, z, out);
        } else if (blocks > int64_t(mSquares.size())) {
            // A box wider than the world's occupied part: the squares that hold anyone instead.
            for (const auto& [key, square] : mSquares) {
                const int64_t x = int32_t(key >> 32), z = int32_t(uint32_t(key));
                if (x >= x0 && x <= x1 && z >= z0 && z <= z1)
                    out->insert(out->end(), square.ids.begin(), square.ids.end());
            }
        } else {
            auto inside = [&](int64_t x, int64_t z) {
                return x >= x0 && x <= x1 && z >= z0 && z <= z1;
            };
            for (int64_t bx = x0 >> kBlockShift; bx <= x1 >> kBlockShift; ++bx)
                for (int64_t bz = z0 >> kBlockShift; bz <= z1 >> kBlockShift; ++bz)
                    AppendBlock(bx, bz, x0, z0, x1, z1, inside, out);
        }
    }
    AppendWide(out);
}

// Every point within the reach of the track lies, for some point of the track, within the reach
// on each axis: so the rows of some columns are those the track crosses while it is within the
// reach of the columns' outer sides, widened by the reach.
cNearIndex::sRows cNearIndex::RowsOf(int64_t first, int64_t last, double ax, double az, double bx,
                                     double bz, double reachWu) {
    // The sides are widened by the reach. For column 0 with reach 0 they are 0 and 65536; a track
    // from (0, 0) to (131072, 65536) is between them for t from 0 to 0.5, so z runs from 0 to
    // 32768 and the answer is row 0.
    const double left = double(first) * kSquareWu - reachWu;
    const double right = double(last + 1) * kSquareWu + reachWu;
    const double dx = bx - ax;
    double low, high;
    // A track that runs along z would divide by nearly zero below; it is either between the sides
    // for its whole length or not at all.
    if (std::fabs(dx) < 1e-9) {
        if (ax < left || ax > right) return {1, 0};
        low = std::min(az, bz);
        high = std::max(az, bz);
    } else {
        double t0 = (left - ax) / dx, t1 = (right - ax) / dx;
        // A track going toward lower x meets the right side first, so the two crossings change
        // places.
        if (t0 > t1) std::swap(t0, t1);
        // Limited to the segment itself: an interval that turns empty means the track ends before
        // these columns or starts past them.
        t0 = std::max(t0, 0.0);
        t1 = std::min(t1, 1.0);
        if (t0 > t1) return {1, 0};
        const double za = az + (bz - az) * t0, zb = az + (bz - az) * t1;
        low = std::min(za, zb);
        high = std::max(za, zb);
    }
    return {SquareOf(low - reachWu), SquareOf(high + reachWu)};
}

void cNearIndex::Along(double ax, double az, double bx, double bz, double reachWu,
                       std::vector<uint32_t>* out) const {
    // Written as a negation so that NaN becomes 0 along with the negative values.
    if (!(reachWu >= 0)) reachWu = 0;
    const int64_t first = SquareOf(std::min(ax, bx) - reachWu);
    const int64_t last = SquareOf(std::max(ax, bx) + reachWu);
    // One test covers all five values: an infinity or NaN among them makes the sum infinite or
    // NaN.
    if (!std::isfinite(ax + az + bx + bz + reachWu)) {
        // Nothing sensible to walk: every square is a candidate.
        for (const auto& square : mSquares)
            out->insert(out->end(), square.second.ids.begin(), square.second.ids.end());
    } else if (last - first < kDirectSquares) {
        // Rows are worked out for each column, so a slanted track looks up a narrow band and not
        // the whole rectangle around it.
        for (int64_t column = first; column <= last; ++column) {
            const sRows rows = RowsOf(column, column, ax, az, bx, bz, reachWu);
            for (int64_t z = rows.first; z <= rows.last; ++z) AppendSquare(column, z, out);
        }
    } else {
        // A long track: its blocks first, and in each only the squares that hold anyone.
        const int64_t occupied = int64_t(mSquares.size());
        struct sVisit {
            int64_t bx, bz, z0, z1;  // the block and the rows the track crosses in it
        };
        std::vector<sVisit> visit;
        int64_t blocks = 0;
        for (int64_t bxk = first >> kBlockShift; bxk <= last >> kBlockShift; ++bxk) {
            const sRows rows = RowsOf(bxk << kBlockShift, (bxk << kBlockShift) + kBlockSquares - 1,
                                      ax, az, bx, bz, reachWu);
            if (rows.first > rows.last) continue;
            // Blocks are counted whether or not they hold anyone, since each of them costs a
            // lookup in the loop below.
            blocks += (rows.last >> kBlockShift) - (rows.first >> kBlockShift) + 1;
            // The visit list is incomplete after this break; the same comparison further down then
            // takes the other branch and ignores it.
            if (blocks > occupied) break;
            for (int64_t bzk = rows.first >> kBlockShift; bzk <= rows.last >> kBlockShift; ++bzk)
                if (mBlocks.count(Key(bxk, bzk)))
                    visit.push_back({bxk, bzk, rows.first, rows.last});
        }
        auto inside = [&](int64_t x, int64_t z) {
            if (x < first || x > last) return false;
            // A block's rows are those of up to 128 columns together; asking again for the single
            // column narrows them to the band itself.
            const sRows rows = RowsOf(x, x, ax, az, bx, bz, reachWu);
            return z >= rows.first && z <= rows.last;
        };
        if (blocks > occupied) {
            // A band wider than the world's occupied part: the held squares instead.
            for (const auto& [key, square] : mSquares)
                if (inside(int32_t(key >> 32), int32_t(uint32_t(key))))
                    out->insert(out->end(), square.ids.begin(), square.ids.end());
        } else {
            for (const sVisit& v : visit)
                AppendBlock(v.bx, v.bz, first, v.z0, last, v.z1, inside, out);
        }
    }
    AppendWide(out);
}
