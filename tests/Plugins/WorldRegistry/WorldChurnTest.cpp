// A long run of creations, moves, removals and passes in a few crowded cells, checked step by
// step against a plain model: the registry's own bookkeeping (hash indexes, cell lists with
// gaps closed late, swap-removed search lists) must never lose an occupant, find a removed one
// or hand ids out of order.
#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>

#include "tests/Plugins/WorldRegistry/WorldFixture.h"

using WorldChurnTest = WorldFixture;

namespace {

constexpr int32_t kM = 1024;
constexpr int32_t kOffGrid = (1 << 30) + 5;  // column 128

// A small fixed generator: the same run on every machine.
struct sDraw {
    uint64_t state = 0x9e3779b97f4a7c15ull;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(state >> 33);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

struct sModel {
    cGridOccupant* occupant;  // null: removed, its table entry not yet erased
    bool filed;
};

}  // namespace

TEST_F(WorldChurnTest, ManyRemovalsAmongCreationsAndMovesKeepEveryQueryRight) {
    sDraw draw;
    std::map<uint32_t, sModel> table;  // what the table should hold
    // Twelve crowded spots over four cells, each a few 64 m squares wide.
    auto spot = [&]() -> sVector {
        const uint32_t s = draw.Below(12);
        const int32_t column = int32_t(s % 2), row = int32_t(s / 2 % 2);
        const int32_t x = column * kCellWu + int32_t(1000 + 600 * (s % 5)) * kM;
        const int32_t z = row * kCellWu + int32_t(2000 + 500 * (s % 7)) * kM;
        return {x + int32_t(draw.Below(150 * kM)), int32_t(draw.Below(50 * kM)),
                z + int32_t(draw.Below(150 * kM))};
    };
    auto radius = [&] { return draw.Below(40) == 0 ? 3000.0f : float(1 + draw.Below(30)); };
    auto live = [&]() -> uint32_t {
        std::vector<uint32_t> ids;
        for (const auto& [id, m] : table)
            if (m.occupant) ids.push_back(id);
        return ids.empty() ? 0 : ids[draw.Below(uint32_t(ids.size()))];
    };
    auto cellOf = [](const sVector& p) { return std::pair{p.z >> 23, p.x >> 23}; };

    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const uint32_t what = draw.Below(100);
        if (what < 35) {
            // Ids in no particular order, so cells fill out of order; some are taken.
            const uint32_t id = 1 + draw.Below(300);
            auto known = table.find(id);
            const bool taken = known != table.end() && known->second.occupant;
            cGridOccupant* made = Add(id, spot(), radius());
            ASSERT_EQ(made == nullptr, taken);
            if (made) table[id] = {made, true};
        } else if (what < 65) {
            const uint32_t id = live();
            if (!id) continue;
            cGridOccupant* o = table[id].occupant;
            // Now and then past the grid's far edge: unfiled, found by nobody.
            sVector to = draw.Below(20) == 0 ? sVector{kOffGrid, 0, 0} : spot();
            o->position = o->lastSeen = to;
            o->radiusM = radius();
            const bool filed = world->MoveOccupant(id, &to);
            ASSERT_EQ(filed, to.x != kOffGrid);
            table[id].filed = filed;
        } else if (what < 92) {
            // Mostly live occupants; now and then an unknown or already removed id.
            const uint32_t id = draw.Below(4) == 0 ? 1 + draw.Below(320) : live();
            if (!id) continue;
            ASSERT_TRUE(world->RemoveOccupant(id));
            auto known = table.find(id);
            if (known != table.end() && known->second.occupant) known->second = {nullptr, false};
        } else {
            if (draw.Below(3) == 0) clock_advance_ms(1500);
            world->UpdateAll();
            std::erase_if(table, [](const auto& entry) { return !entry.second.occupant; });
        }

        // The table: every entry until a pass erases it, in id order; only live ones found.
        std::vector<uint32_t> all;
        std::vector<std::tuple<int32_t, int32_t, uint32_t>> filed;
        for (const auto& [id, m] : table) {
            all.push_back(id);
            ASSERT_EQ(world->FindOccupant(id), m.occupant) << id;
            if (m.filed)
                filed.emplace_back(cellOf(m.occupant->position).first,
                                   cellOf(m.occupant->position).second, id);
        }
        ASSERT_EQ(AllIds(), all);
        // The grid: row by row, column by column, ascending ids within a cell.
        std::sort(filed.begin(), filed.end());
        std::vector<uint32_t> expected;
        for (const auto& one : filed) expected.push_back(std::get<2>(one));
        ASSERT_EQ(InRadius({0, 0, 0}, 2e6f), expected);

        // A sphere at one of the spots: exactly those it touches, none removed.
        const sVector centre = spot();
        // Now and then wide enough that the index looks at its blocks' held squares.
        const float reach =
            float(draw.Below(4) == 0 ? 400 + draw.Below(1200) : 20 + draw.Below(200));
        std::vector<uint32_t> touching;
        for (const auto& [id, m] : table) {
            if (!m.filed) continue;
            const sVector& p = m.occupant->position;
            const float dx = float(p.x) / kM - float(centre.x) / kM;
            const float dy = float(p.y) / kM - float(centre.y) / kM;
            const float dz = float(p.z) / kM - float(centre.z) / kM;
            const float r = m.occupant->radiusM + reach;
            if (dx * dx + dy * dy + dz * dz <= r * r) touching.push_back(id);
        }
        if (touching.size() > 100) continue;
        std::vector<uint32_t> found = InSphere(centre, reach);
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, touching);
    }

    // Everything removed and rested: nothing is left anywhere.
    for (const auto& [id, m] : table) world->RemoveOccupant(id);
    clock_advance_ms(1500);
    world->UpdateAll();
    EXPECT_TRUE(AllIds().empty());
    EXPECT_TRUE(InRadius({0, 0, 0}, 2e6f).empty());
    EXPECT_TRUE(InSphere(Cell(0, 0, 4000 * kM, 4000 * kM), 20000.0f).empty());
    EXPECT_EQ(world->GraveyardSize(), 0u);
}
