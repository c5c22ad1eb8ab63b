// Filing, the square, sphere and segment queries, and the small services of the registry.
#include <algorithm>
#include <cmath>

#include "tests/Plugins/WorldRegistry/WorldFixture.h"

using WorldGridTest = WorldFixture;

TEST_F(WorldGridTest, FilingChecksEachAxisOnItsOwn) {
    const struct {
        const char* why;
        sVector at;
        bool filed;
    } kCases[] = {
        {"origin", {0, 0, 0}, true},
        {"last cell", {kCellWu * 128 - 1, 0, kCellWu * 128 - 1}, true},
        {"one unit west", {-1, 0, 0}, true},
        {"one unit south", {0, 0, -1}, true},
        {"a world size west", {-kCellWu * 128, 0, 0}, true},
        {"past a world size west", {-kCellWu * 128 - 1, 0, 0}, false},
        {"past a world size south", {0, 0, -kCellWu * 128 - 1}, false},
        {"past the east edge of row 0", {kCellWu * 128, 0, 0}, false},
        {"past the north edge", {0, 0, kCellWu * 128}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(world->MoveOccupant(7, &c.at), c.filed);
        // Nothing is found anywhere else: the east-edge case must not land in row 1.
        EXPECT_EQ(InRadius({kCellWu * 64, 0, kCellWu * 64}, 2000000.0f).size(), c.filed ? 1u : 0u);
        if (c.filed) {
            EXPECT_EQ(InRadius(c.at, 0.0f), std::vector<uint32_t>{7});
        }
    }
}

// A map whose origin is its centre: the airfield's occupants lie on both sides of x = 0 and
// z = 0, and every search finds those at negative coordinates as it finds the others.
TEST_F(WorldGridTest, OccupantsWestAndSouthOfTheOriginAreFoundByEverySearch) {
    constexpr int32_t kM = 1024;
    cGridOccupant* westGun = Add(1, {-600 * kM, 40 * kM, -600 * kM}, 5.0f);
    cGridOccupant* eastGun = Add(2, {600 * kM, 40 * kM, -600 * kM}, 5.0f);
    cGridOccupant* hangar = Add(3, {-300 * kM, 40 * kM, 500 * kM}, 20.0f);
    cGridOccupant* farSouth = Add(4, {-20000 * kM, 0, -20000 * kM}, 5.0f);
    const sVector field = {0, 40 * kM, 0};

    auto sorted = [](std::vector<uint32_t> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Square: the four cells around the origin, and only those for a small radius.
    EXPECT_EQ(sorted(InRadius(field, 1000.0f)), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(InRadius(westGun->position, 0.0f), (std::vector<uint32_t>{1}));
    EXPECT_EQ(sorted(InRadius(field, 30000.0f)), (std::vector<uint32_t>{1, 2, 3, 4}));
    // Spheres, first hit and touching.
    EXPECT_EQ(sorted(InSphere(field, 1000.0f)), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(InSphere(westGun->position, 1.0f), std::vector<uint32_t>{1});
    EXPECT_EQ(world->FindFirstInRadius(&farSouth->position, 1.0f, 0), farSouth);
    EXPECT_EQ(world->FindFirstInRadius(&westGun->position, 1.0f, 0), westGun);
    westGun->radiusM = 1300.0f;  // reaches the east gun and the hangar
    uint32_t count = 0;
    uint32_t* list = world->FindTouching(1, &count, 10);
    EXPECT_EQ(sorted(Ids(list, count)), (std::vector<uint32_t>{2, 3}));
    westGun->radiusM = 5.0f;
    // Segments: a run along the field from east to west, and one from the far south-west in.
    const sVector eastEnd = {1000 * kM, 40 * kM, -600 * kM},
                  westEnd = {-1000 * kM, 40 * kM, -600 * kM};
    EXPECT_EQ(world->FindOnSegment(&westEnd, &eastEnd, 1.0f, 0), westGun);
    EXPECT_EQ(world->FindOnSegment(&eastEnd, &westEnd, 1.0f, 0), eastGun);
    EXPECT_EQ(world->FindOnSegment(&eastEnd, &westEnd, 1.0f, 2), westGun);
    // Along the ground from the far south-west towards the origin.
    const sVector approach = {-30000 * kM, 0, -30000 * kM}, origin = {0, 0, 0};
    EXPECT_EQ(world->FindOnSegment(&approach, &origin, 1.0f, 0), farSouth);
    const sVector pastHangar = {-300 * kM, 40 * kM, 2000 * kM};
    EXPECT_EQ(world->FindOnSegment(&field, &pastHangar, 1.0f, 0), nullptr);
    const sVector overHangar = {-300 * kM, 40 * kM, 0};
    EXPECT_EQ(world->FindOnSegment(&overHangar, &pastHangar, 1.0f, 0), hangar);

    // Refiling across the origin leaves the old cell.
    const sVector east = {700 * kM, 40 * kM, 700 * kM};
    EXPECT_TRUE(world->MoveOccupant(1, &east));
    EXPECT_TRUE(InRadius({-600 * kM, 0, -600 * kM}, 0.0f).empty());
    EXPECT_EQ(InRadius(east, 0.0f), std::vector<uint32_t>{1});
}

TEST_F(WorldGridTest, MovingWithinACellKeepsTheFilingAndLeavingTheWorldUnfiles) {
    const sVector first = Cell(3, 4, 10, 10), sameCell = Cell(3, 4, 5000, 9000);
    EXPECT_TRUE(world->MoveOccupant(9, &first));
    EXPECT_TRUE(world->MoveOccupant(9, &sameCell));
    EXPECT_EQ(InRadius(first, 0.0f), std::vector<uint32_t>{9});
    const sVector next = Cell(4, 4);
    EXPECT_TRUE(world->MoveOccupant(9, &next));
    EXPECT_TRUE(InRadius(first, 0.0f).empty());
    const sVector outside = {kCellWu * 128 + 5, 0, 0};
    EXPECT_FALSE(world->MoveOccupant(9, &outside));
    EXPECT_TRUE(InRadius(next, 0.0f).empty());
}

TEST_F(WorldGridTest, SquareQueryListsWholeCellsRowByRow) {
    // Ids filed against the order of rows and columns, so the answer's order is the query's.
    const sVector a = Cell(5, 9), b = Cell(6, 2), c = Cell(0, 2), d = Cell(127, 127);
    world->MoveOccupant(40, &a);
    world->MoveOccupant(30, &b);
    world->MoveOccupant(20, &c);
    world->MoveOccupant(10, &d);
    EXPECT_EQ(InRadius({kCellWu * 64, 0, kCellWu * 64}, 600000.0f),
              (std::vector<uint32_t>{20, 30, 40, 10}));
    // Radius 0: the centre's cell only, whatever the distance within it.
    EXPECT_EQ(InRadius(Cell(5, 9, 8000000, 8000000), 0.0f), std::vector<uint32_t>{40});
    uint32_t count = 5;
    EXPECT_EQ(world->FindInRadius(&count, nullptr, 10.0f), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(InRadius({kCellWu * 200, 0, 0}, 1.0f), std::vector<uint32_t>{});
}

TEST_F(WorldGridTest, SphereQueryKeepsAHundredAndStopsAfterTheCellThatReachedTheMaximum) {
    for (uint32_t id = 1; id <= 150; ++id) Add(id, Cell(10, 10, int32_t(id) * 10, 500));
    EXPECT_EQ(InSphere(Cell(10, 10), 5.0f).size(), 100u);
    const sVector near = Cell(10, 10);
    EXPECT_EQ(InSphere(near, 5.0f, 1000, 3).size(), 100u);

    world->ClearWorld();
    // Three touching in one cell, one more in a cell scanned later.
    Add(1, Cell(10, 10, 8388000, 100), 3000.0f);
    Add(2, Cell(10, 10, 8388000, 200), 3000.0f);
    Add(3, Cell(10, 10, 8388000, 300), 3000.0f);
    Add(4, Cell(11, 10, 100, 100), 3000.0f);
    // The fourth, less than a metre away across the cell line, touches as the others do; with
    // a maximum of 1 the scan ends after the first cell.
    EXPECT_EQ(InSphere(Cell(10, 10, 8388000, 200), 5.0f, 1000).size(), 4u);
    EXPECT_EQ(InSphere(Cell(10, 10, 8388000, 200), 5.0f, 1).size(), 3u);
    EXPECT_EQ(InSphere(Cell(10, 10, 8388000, 200), 8200.0f, 1).size(), 3u);
    EXPECT_EQ(InSphere(Cell(10, 10, 8388000, 200), 8200.0f, 1000).size(), 4u);
    EXPECT_EQ(InSphere(Cell(10, 10, 8388000, 200), 5.0f, 0).size(), 0u);
}

TEST_F(WorldGridTest, SphereFindsWhomItTouchesHoweverFarTheirCells) {
    // Two spheres of 200 km filed 12 and 13 cells away; both touch a small sphere at the origin,
    // and the nearer column comes first.
    Add(1, Cell(12, 0), 200000.0f);
    Add(2, Cell(13, 0), 200000.0f);
    EXPECT_EQ(InSphere(Cell(0, 0), 96.0f), (std::vector<uint32_t>{1, 2}));
    const sVector origin = Cell(0, 0);
    cIOccupant* first = world->FindFirstInRadius(&origin, 96.0f, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNetID(), 1u);
    first = world->FindFirstInRadius(&origin, 96.0f, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNetID(), 2u);
    EXPECT_EQ(world->FindFirstInRadius(nullptr, 1.0f, 0), nullptr);
}

// Near a cell line the searches look on both sides of it: for the query's own sphere or swept
// segment, and for the target's sphere reaching over the line.
TEST_F(WorldGridTest, SearchesFindOccupantsAcrossACellLine) {
    constexpr int32_t kM = 1024;
    const int32_t line = 5 * kCellWu;  // between columns 4 and 5
    cGridOccupant* small = Add(1, {line + 1 * kM, 100 * kM, 3 * kCellWu + 500 * kM}, 1.0f);
    cGridOccupant* ship = Add(2, {line + 50 * kM, 0, 3 * kCellWu + 4000 * kM}, 100.0f);
    cGridOccupant* corner = Add(3, {line + 2 * kM, 100 * kM, 4 * kCellWu + 2 * kM}, 3.0f);

    // Spheres centred in column 4.
    EXPECT_EQ(InSphere({line - 1 * kM, 100 * kM, small->position.z}, 2.0f),
              std::vector<uint32_t>{1});
    EXPECT_EQ(InSphere({line - 20 * kM, 0, ship->position.z}, 1.0f), std::vector<uint32_t>{2});
    const sVector diagonal = {line - 2 * kM, 100 * kM, 4 * kCellWu - 2 * kM};
    EXPECT_EQ(world->FindFirstInRadius(&diagonal, 3.0f, 0), corner);
    // Segments along the line inside column 4: within reach of the small one, and of the ship.
    const sVector from = {line - 2 * kM, 100 * kM, 3 * kCellWu + 100 * kM};
    const sVector to = {line - 2 * kM, 100 * kM, 3 * kCellWu + 900 * kM};
    EXPECT_EQ(world->FindOnSegment(&from, &to, 2.0f, 0), small);
    const sVector seaFrom = {line - 30 * kM, 0, 3 * kCellWu + 3900 * kM};
    const sVector seaTo = {line - 30 * kM, 0, 3 * kCellWu + 4100 * kM};
    EXPECT_EQ(world->FindOnSegment(&seaFrom, &seaTo, 1.0f, 0), ship);
    // Out of reach on the far side of the line: nothing.
    const sVector wideFrom = {line - 30 * kM, 100 * kM, 3 * kCellWu + 100 * kM};
    const sVector wideTo = {line - 30 * kM, 100 * kM, 3 * kCellWu + 900 * kM};
    EXPECT_EQ(world->FindOnSegment(&wideFrom, &wideTo, 2.0f, 0), nullptr);

    // An aircraft of column 4 whose sphere reaches the small one of column 5.
    Add(4, {line - 2 * kM, 100 * kM, small->position.z}, 7.0f);
    uint32_t count = 0;
    uint32_t* list = world->FindTouching(4, &count, 10);
    EXPECT_EQ(Ids(list, count), std::vector<uint32_t>{1});
}

// Whom a segment meets first follows its walk over the cells: the ship across the line, met
// beside the track's first cell, comes before an occupant filed in the track's second cell.
TEST_F(WorldGridTest, SegmentMeetsTheOccupantsOfItsEarlierCellsFirst) {
    constexpr int32_t kM = 1024;
    const int32_t line = 5 * kCellWu;
    cGridOccupant* ship = Add(1, {line + 50 * kM, 0, 3 * kCellWu + 8000 * kM}, 100.0f);
    cGridOccupant* buoy = Add(2, {line - 30 * kM, 0, 4 * kCellWu + 100 * kM}, 5.0f);
    const sVector from = {line - 30 * kM, 0, 3 * kCellWu + 7000 * kM};
    const sVector to = {line - 30 * kM, 0, 4 * kCellWu + 1000 * kM};
    EXPECT_EQ(world->FindOnSegment(&from, &to, 1.0f, 0), ship);
    EXPECT_EQ(world->FindOnSegment(&to, &from, 1.0f, 0), buoy);
}

// A search in a crowded cell looks at the occupants near it, not at all those of the cell.
TEST_F(WorldGridTest, ACrowdedCellIsNotSearchedWhole) {
    constexpr int32_t kM = 1024;
    int looked = 0;
    class cCounted : public cGridOccupant {
      public:
        cCounted(std::vector<std::string>* log, int* looked)
            : cGridOccupant(log), mLooked(looked) {}
        sVector* GetPosition() override {
            ++*mLooked;
            return cGridOccupant::GetPosition();
        }
        sVector* GetLastSeenPosition() override {
            ++*mLooked;
            return cGridOccupant::GetLastSeenPosition();
        }
        int* mLooked;
    };
    buildings.make = [&] { return new cCounted(&log, &looked); };
    for (uint32_t id = 1; id <= 2000; ++id)
        Add(id, {int32_t(id % 50) * 100 * kM, 100 * kM, int32_t(id / 50) * 100 * kM}, 7.0f);
    looked = 0;
    uint32_t count = 0;
    world->FreeOccupantListEx(world->FindTouching(1000, &count, 10));
    const sVector from = {1000 * kM, 100 * kM, 1000 * kM}, to = {1100 * kM, 100 * kM, 1000 * kM};
    world->FindOnSegment(&from, &to, 1.0f, 0);
    EXPECT_LT(looked, 100);
}

TEST_F(WorldGridTest, TouchingUsesTheOccupantsOwnSphereAndSkipsItself) {
    cGridOccupant* centre = Add(1, Cell(2, 2), 10.0f);
    Add(2, Cell(2, 2, 100 + 15 * 1024), 6.0f);  // 15 m away, 16 m of reach: touches
    Add(3, Cell(2, 2, 100 + 17 * 1024), 6.0f);  // 17 m away: does not
    uint32_t count = 0;
    uint32_t* list = world->FindTouching(centre->netId, &count, 10);
    EXPECT_EQ(Ids(list, count), std::vector<uint32_t>{2});
    EXPECT_EQ(world->FindTouching(99, &count, 10), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(WorldGridTest, SegmentWalkTestsEveryCellToTheEndInclusive) {
    // A target in the end cell of a segment that stays in one row, and one past the end.
    Add(5, Cell(7, 3, 4000000, 4000000), 5.0f);
    Add(6, Cell(9, 3, 4000000, 4000000), 5.0f);
    const sVector from = Cell(4, 3, 4000000, 4000000);
    const sVector to = Cell(7, 3, 4000000 + 1024, 4000000);
    cIOccupant* met = world->FindOnSegment(&from, &to, 1.0f, 0);
    ASSERT_NE(met, nullptr);
    EXPECT_EQ(met->GetNetID(), 5u);
    // A diagonal across rows and columns meets a target in a middle cell.
    world->ClearWorld();
    Add(8, Cell(5, 5, 4194304, 4194304), 5.0f);
    const sVector diagonalFrom = Cell(2, 2, 4194304, 4194304);
    const sVector diagonalTo = Cell(9, 9, 4194304, 4194304);
    met = world->FindOnSegment(&diagonalFrom, &diagonalTo, 1.0f, 0);
    ASSERT_NE(met, nullptr);
    EXPECT_EQ(met->GetNetID(), 8u);
    // The same segment backwards, and a segment that passes the target by 20 m.
    met = world->FindOnSegment(&diagonalTo, &diagonalFrom, 1.0f, 0);
    ASSERT_NE(met, nullptr);
    const sVector besideFrom = {diagonalFrom.x + 20 * 1024, 0, diagonalFrom.z - 20 * 1024};
    const sVector besideTo = {diagonalTo.x + 20 * 1024, 0, diagonalTo.z - 20 * 1024};
    EXPECT_EQ(world->FindOnSegment(&besideFrom, &besideTo, 1.0f, 0), nullptr);
    // An end off the grid finds nothing.
    const sVector off = {kCellWu * 128 + 10, 0, 0};
    EXPECT_EQ(world->FindOnSegment(&diagonalFrom, &off, 1.0f, 0), nullptr);
}

TEST_F(WorldGridTest, SegmentSkipsTheShooterAndItsFamily) {
    cGridOccupant* shooter = Add(1, Cell(1, 1), 5.0f);
    cGridOccupant* carrier = Add(2, Cell(1, 1, 200), 5.0f);
    cGridOccupant* passenger = Add(3, Cell(1, 1, 300), 5.0f);
    cGridOccupant* other = Add(4, Cell(1, 1, 400), 5.0f);
    shooter->parentId = 2;
    passenger->parentId = 1;
    const sVector from = Cell(1, 1, 0), to = Cell(1, 1, 600);
    cIOccupant* met = world->FindOnSegment(&from, &to, 1.0f, 1);
    ASSERT_NE(met, nullptr);
    EXPECT_EQ(met, other);
    // Nobody to skip: the cell's first is met, even one whose parent id is 0.
    shooter->parentId = 0;
    EXPECT_EQ(world->FindOnSegment(&from, &to, 1.0f, 0), shooter);
    (void)carrier;
}

TEST_F(WorldGridTest, RotateVectorTurnsByNegatedAnglesAndRoundsByAddingAHalf) {
    const struct {
        const char* why;
        sVector in;
        int32_t pitch, heading, roll;
        sVector out;
    } kCases[] = {
        {"no angles", {5, -3, 0}, 0, 0, 0, {5, -2, 0}},
        {"quarter heading", {1024, 0, 0}, 0, 16380, 0, {0, 0, 1024}},
        {"quarter pitch", {0, 1024, 0}, 16380, 0, 0, {0, 0, -1023}},
        {"half roll", {1024, 0, 0}, 0, 0, 32760, {-1023, 0, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sVector v = c.in;
        world->RotateVector(&v.x, &v.y, &v.z, c.pitch, c.heading, c.roll);
        EXPECT_EQ(v, c.out);
    }
}

TEST_F(WorldGridTest, TokensCountersMarksAndOwnership) {
    clock_set_manual_ms(0);
    const int32_t token = world->TakeBusyToken();
    EXPECT_NE(token, 0);  // taken, even at clock 0
    EXPECT_EQ(world->TakeBusyToken(), 0);
    EXPECT_FALSE(world->ReleaseBusyToken(token + 1));
    EXPECT_TRUE(world->ReleaseBusyToken(token));
    EXPECT_EQ(world->GetBusyToken(), 0);

    world->AddToCounter(3);
    EXPECT_EQ(world->AddToCounter(5), 5);
    EXPECT_EQ(world->GetCounter(), 8);
    world->MarkId(42);
    world->MarkId(42);
    EXPECT_TRUE(world->HasId(42));
    EXPECT_FALSE(world->HasId(43));

    Add(1, Cell(1, 1))->userId = 7;
    Add(2, Cell(1, 1))->userId = 7;
    Add(3, Cell(1, 1))->userId = 8;
    const uint32_t keep[] = {2};
    world->TransferOwnership(7, 9, 0, nullptr, 1, keep);
    EXPECT_EQ(world->FindOccupant(1)->GetUserID(), 9u);
    EXPECT_EQ(world->FindOccupant(2)->GetUserID(), 7u);
    EXPECT_EQ(world->FindOccupant(3)->GetUserID(), 8u);
    const uint32_t only[] = {3};
    world->TransferOwnership(8, 9, 1, only, 0, nullptr);
    EXPECT_EQ(world->FindOccupant(3)->GetUserID(), 9u);
    EXPECT_EQ(world->GetWorldSize(), 1048576u);
    EXPECT_EQ(world->GetCellSize(), 8192u);
    EXPECT_EQ(world->GetCellsPerSide(), 128u);
}

TEST_F(WorldGridTest, HostileRadiiAndPositionsNeitherCrashNorWander) {
    Add(1, Cell(0, 0), 5.0f);
    Add(2, Cell(127, 127), 5.0f);
    const float kRadii[] = {std::nanf(""), INFINITY, -INFINITY, -5.0f, 3.4e38f, 0.0f};
    const sVector kCentres[] = {
        {INT32_MIN, INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX, INT32_MAX}, {0, 0, 0}};
    for (float radius : kRadii) {
        for (const sVector& centre : kCentres) {
            SCOPED_TRACE(radius);
            EXPECT_LE(InRadius(centre, radius).size(), 2u);
            EXPECT_LE(InSphere(centre, radius).size(), 2u);
            world->FindFirstInRadius(&centre, radius, 0);
            const sVector end = Cell(5, 5);
            world->FindOnSegment(&centre, &end, radius, 0);
            world->FindOnSegment(&end, &centre, radius, 0);
        }
    }
    // A NaN sphere touches nobody; an infinite one everybody.
    EXPECT_TRUE(InSphere(Cell(0, 0), std::nanf("")).empty());
    EXPECT_EQ(InSphere(Cell(0, 0), INFINITY).size(), 2u);
    int32_t x = INT32_MAX, y = INT32_MIN, z = 0;
    world->RotateVector(&x, &y, &z, 16380, 16380, 16380);
    world->RotateVector(nullptr, &y, &z, 0, 0, 0);
}
