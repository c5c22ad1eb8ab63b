#pragma once
// A finer index beside the registry's grid, for the sphere and segment searches: every filed
// occupant is entered in each 64 m square that its sphere covers where it was filed, so a search
// looks only at the squares its own sphere or swept segment covers, whichever 8 km cell they lie
// in, and its cost follows the occupants near it rather than all those of a crowded cell. An
// occupant whose sphere is wider than a few squares is kept apart and offered to every search.
//
// The index answers "who may be near"; the registry tests every candidate exactly. Candidates
// may repeat, in no particular order.
//
// Every filed id knows its place in each list that holds it, so filing and unfiling cost the
// same however crowded a square or a block is (a list closes a gap with its last entry).
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class cNearIndex {
  public:
    // World units, inclusive.
    struct sBox {
        int64_t x0, z0, x1, z1;
    };

    // Enters (or moves) the id with its box and the point it was filed at.
    void File(uint32_t id, const sBox& box, int32_t filedX, int32_t filedZ);
    void Unfile(uint32_t id);
    void Clear();
    // Where the id was filed; false when it is not.
    bool FiledAt(uint32_t id, int32_t* x, int32_t* z) const;

    // The ids whose boxes may meet the box.
    void Near(const sBox& box, std::vector<uint32_t>* out) const;
    // The ids whose boxes may come within `reachWu` of the segment's ground track (x and z).
    void Along(double ax, double az, double bx, double bz, double reachWu,
               std::vector<uint32_t>* out) const;

  private:
    struct sSquares {
        int64_t x0, z0, x1, z1;  // square coordinates, inclusive
        bool wide;
        int32_t filedX, filedZ;
    };
    // A filed id: its squares, and its place in the list of each (x outer, z inner), or in
    // the wide list.
    struct sFiled {
        sSquares squares;
        std::vector<uint32_t> slots;
    };
    // A square's ids, and its place in its block's list of held squares.
    struct sSquare {
        std::vector<uint32_t> ids;
        uint32_t blockSlot = 0;
    };
    struct sRows {
        int64_t first, last;  // empty when first > last
    };

    static uint64_t Key(int64_t x, int64_t z);
    static int64_t SquareOf(double wu);
    // The rows of the columns first..last (inclusive) that the widened track crosses.
    static sRows RowsOf(int64_t first, int64_t last, double ax, double az, double bx, double bz,
                        double reachWu);
    // The place of square (x, z) among the squares of a filing.
    static size_t SlotIndex(const sSquares& squares, int64_t x, int64_t z);
    void Enter(uint32_t id, sFiled* filed);
    void Leave(const sFiled& filed);
    void AppendSquare(int64_t x, int64_t z, std::vector<uint32_t>* out) const;
    // The ids of the squares of one block, within the rectangle x0..x1, z0..z1 (squares), that
    // `inside` (square x, z) accepts: whichever is fewer, the rectangle's squares or the block's
    // held ones, is looked at.
    template <class tInside>
    void AppendBlock(int64_t bx, int64_t bz, int64_t x0, int64_t z0, int64_t x1, int64_t z1,
                     tInside inside, std::vector<uint32_t>* out) const;
    void AppendWide(std::vector<uint32_t>* out) const;

    std::unordered_map<uint64_t, sSquare> mSquares;  // only squares holding ids
    // The squares holding ids in each block of 128 x 128 squares (an 8 km cell of the grid):
    // wide searches skip the empty blocks whole and look only at the held squares of the others.
    std::unordered_map<uint64_t, std::vector<uint64_t>> mBlocks;
    std::unordered_map<uint32_t, sFiled> mFiled;
    std::vector<uint32_t> mWide;
};
