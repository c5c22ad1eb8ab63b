// The crew seat key: the player moves to the first child, the next child of his carrier, or
// the carrier itself, unless another pilot sits in the same crew.
#include "Plugins/UnitCore/Occupant.h"
#include "tests/Plugins/ModeFreeFlight/FreeFlightFixture.h"

namespace {

class cSeat : public cOccupant {
  public:
    explicit cSeat(cISimHost* host) { mHost = host; }
};

class FreeFlightSeatTest : public FreeFlightFixture {
  public:
    void SetUp() override {
        FreeFlightFixture::SetUp();
        seats.make = [this] { return new cSeat(&host); };
        host.loader.plugins.push_back(&seats);
        // A carrier (1) with three seats (2, 3, 4); seat 3 has a turret (5).
        for (uint32_t id = 1; id <= 5; ++id) crew[id] = Seat(id);
        Attach(1, {2, 3, 4});
        Attach(3, {5});
        AddPlayer(99);  // for the game's construction only
        NewGame();
    }
    cSeat* Seat(uint32_t id) {
        const sVector at = {int32_t(id) * 100, 0, 0};
        return static_cast<cSeat*>(World()->CreateOccupant(0, "SEAT", &at, nullptr, nullptr,
                                                           &IID_ShipFactory, nullptr, id, 1));
    }
    void Attach(uint32_t parent, std::vector<uint32_t> children) {
        for (uint32_t id : children) {
            cSeat* carrier = crew[parent];
            carrier->mChildren[carrier->mChildCount++] = crew[id];
            crew[id]->AddRef();
            crew[id]->mParentID = parent;
        }
    }
    // Who the user flies after the key, or 0 when the seat change was refused.
    uint32_t SeatKeyFrom(uint32_t seat) {
        host.player = crew[seat];
        user.player = nullptr;
        game->HandleKey(186);
        return user.player ? user.player->GetNetID() : 0;
    }

    cGridFactory seats{IID_ShipFactory, "SHIP", &log};
    std::map<uint32_t, cSeat*> crew;
};

}  // namespace

TEST_F(FreeFlightSeatTest, MovesThroughTheCrew) {
    const struct {
        uint32_t from, to;
    } kCases[] = {
        {1, 2},  // the carrier: its first child
        {2, 3},  // a child: the next child
        {3, 5},  // a child with its own child: that child first
        {4, 1},  // the last child: back to the carrier
        {5, 3},  // an only child: its carrier
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(SeatKeyFrom(c.from), c.to);
    }
}

TEST_F(FreeFlightSeatTest, ASeatAnotherPilotHoldsIsNotFreeToTake) {
    frontEnd.AddPilot(2, 3);  // someone flies seat 3, a sibling of seat 2
    EXPECT_EQ(SeatKeyFrom(2), 0u);
    EXPECT_EQ(SeatKeyFrom(5), 0u);  // seat 3 is also seat 5's carrier
    frontEnd.pilots.clear();
    frontEnd.AddPilot(2, 4);
    EXPECT_EQ(SeatKeyFrom(1), 0u);  // one of the carrier's children
    EXPECT_EQ(SeatKeyFrom(5), 3u);  // seat 4 is no relative of seat 5
    EXPECT_EQ(frontEnd.listsOut, 0);
}
