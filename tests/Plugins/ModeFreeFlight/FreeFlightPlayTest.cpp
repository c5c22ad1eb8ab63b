// Placement, keys, the end conditions and placings, and the end sequence.
#include "tests/Plugins/ModeFreeFlight/FreeFlightFixture.h"

using FreeFlightPlayTest = FreeFlightFixture;

namespace {

constexpr int32_t kM = 1024;  // world units in a metre
// One sidestep of the free-for-all placement: 2000 m along x, 500 m up (y is the height) and 100 m
// along z.
constexpr sVector kStep = {2000 * kM, 500 * kM, 100 * kM};

// Gives a + b * times for each axis. The sums are in 32 bits, so a coordinate has to stay below
// 2097152 m, which is 2^31 / 1024.
sVector Plus(sVector a, sVector b, int times = 1) {
    return {a.x + b.x * times, a.y + b.y * times, a.z + b.z * times};
}

}  // namespace

TEST_F(FreeFlightPlayTest, FreeForAllPlacesThePlayerBesideTheChosenPilot) {
    map.AddType("FREEFORALL");
    cTypedOccupant* old = AddPlayer(7);
    const sVector pilotAt = {100000 * kM, 1000 * kM, 100000 * kM};
    Create("BANDIT", 300, pilotAt);
    frontEnd.AddPilot(2, 300);
    NewGame();

    const struct {
        const char* why;
        // The player lands on the first free step. With steps 1 and 2 taken he gets step 3: from
        // the pilot at 100000, 1000 and 100000 m that is 106000, 2500 and 100300 m.
        int blockers;  // occupants standing on the first steps
    } kCases[] = {{"nobody near", 0}, {"two steps taken", 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        for (int i = 1; i <= c.blockers; ++i) {
            Create("BANDIT", 400 + uint32_t(i), Plus(pilotAt, kStep, i));
        }
        log.clear();
        // The id is read before the placement because the new occupant will take it, which is how
        // the test finds him afterwards.
        const uint32_t id = host.noting.nextId;
        game->PlacePlayer(0, old);
        cIOccupant* placed = World()->FindOccupant(id);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(*placed->GetPosition(), Plus(pilotAt, kStep, c.blockers + 1));
        const std::string tag = std::to_string(id);
        // The order matters here: the old occupant leaves the first-person view before the new one
        // enters it, and the user gets his new player last, once the helper follows it.
        EXPECT_EQ(log, (std::vector<std::string>{"7.FPP off", tag + ".FPP on",
                                                 "helper.follow " + tag, "helper.angles 0,0",
                                                 "helper.flag 1", "user.player " + tag}));
        // A pilot list taken from the front end for the placement has to be given back by now.
        EXPECT_EQ(frontEnd.listsOut, 0);
    }
}

TEST_F(FreeFlightPlayTest, MapTypesChooseThePlacement) {
    const struct {
        std::vector<const char*> types;
        // True when the engagement placement is expected. MISSION wins over ENGAGEMENT when a map
        // has both, and a lower-case word does not count.
        bool engagement;
    } kCases[] = {
        {{"MISSION", "ENGAGEMENT"}, false},
        {{"ENGAGEMENT"}, true},
        {{}, false},
        {{"engagement"}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.types.empty() ? "none" : c.types[0]);
        SetUp();
        for (const char* word : c.types) map.AddType(word);
        map.routes["ALLIED"] = {{{kM * 5000, 0, kM * 5000}, {0, 0, 0}}};
        frontEnd.AddPilot(1, 7);
        AddPlayer(7);
        NewGame();
        log.clear();
        game->PlacePlayer(0, host.player);
        // The spawn question to the map serves as the mark of the engagement placement: one call
        // when it runs, none otherwise.
        EXPECT_EQ(Entries("map.ChooseSpawn").size(), c.engagement ? 1u : 0u);
        game.reset();
        World()->ClearWorld();
        *map.info = sMapInfo{};
        frontEnd.pilots.clear();
    }
}

TEST_F(FreeFlightPlayTest, EngagementStepsAsideWhenEveryStartStaysTaken) {
    map.AddType("ENGAGEMENT");
    const sVector first = {kM * 5000, kM * 100, kM * 5000},
                  second = {kM * 9000, kM * 100, kM * 5000};
    map.routes["ALLIED"] = {{first, {0, 100, 0}}, {second, {0, 200, 0}}};
    // Each start gets an occupant exactly on it, so changing from one start to the other can't
    // find a free place. The player himself stands far off and blocks neither.
    Create("BANDIT", 500, first);
    Create("BANDIT", 501, second);
    AddPlayer(7, {kM * 50000, 0, kM * 50000});
    NewGame();
    log.clear();
    game->PlacePlayer(0, host.player);
    EXPECT_EQ(Entries("map.ChooseSpawn"),
              std::vector<std::string>{"map.ChooseSpawn ALLIED AIRCRAFT FIGHTER"});
    EXPECT_EQ(host.noting.works, 1);
    cIOccupant* placed = World()->FindOccupant(20000);
    ASSERT_NE(placed, nullptr);
    // 64 tries end on the first start again; one 200 m step in x and y clears it.
    EXPECT_EQ(*placed->GetPosition(), (sVector{first.x + 200 * kM, first.y + 200 * kM, first.z}));
    // The angle 100 belongs to the first start (the second has 200), so the sidestep moves the
    // position but keeps the direction of the start.
    EXPECT_EQ(Entries("helper.angles"), std::vector<std::string>{"helper.angles 0,100"});
}

TEST_F(FreeFlightPlayTest, EngagementUsesTheSidesBuoyAndTheSpawnAnswer) {
    map.AddType("ENGAGEMENT");
    map.routes["ALLIED"] = {{{kM * 5000, 0, kM * 5000}, {0, 300, 0}}};
    const sVector buoyAt = {kM * 70000, 0, kM * 70000};
    // The start of the route is free as well, so the position checked at the end shows that the
    // buoy is preferred to it.
    Create("BUOY", 600, buoyAt);
    AddPlayer(7, {kM * 50000, 0, kM * 50000});
    // These two are the occupants that the take-over answers name. They have to exist beforehand,
    // since a take-over hands the user an occupant already in the world.
    Create("BANDIT", 123, {kM * 90000, 0, kM * 90000});
    Create("BANDIT", 1234567, {kM * 95000, 0, kM * 95000});
    NewGame();

    const struct {
        const char* why;
        // A take-over answer is "OOGA+", the id in digits and then the factory name. The number of
        // digits is not fixed: 000123 gives 123 and 1234567 is read in full. If the factory is
        // unknown or the id exceeds 4294967295, the player gets a new occupant instead.
        const char* answer;
        // The rows share one game and its id counter, so their order matters. The two take-overs
        // use up 20001 and 20002 without making an occupant, which is why the next row expects
        // 20003. The row without a slot still places a player, 20005, although it ends the game.
        uint32_t expectPlayer;  // who the user flies afterwards
        int32_t result;
    } kCases[] = {
        {"a granted type", "AIRCRAFT", 20000, kGameStateRunning},
        {"take over 123", "OOGA+000123AIRCRAFT", 123, kGameStateRunning},
        {"take over an id of seven digits", "OOGA+1234567AIRCRAFT", 1234567, kGameStateRunning},
        {"unknown factory to take over", "OOGA+000777NOSUCH", 20003, kGameStateRunning},
        {"an id past 32 bits", "OOGA+99999999999AIRCRAFT", 20004, kGameStateRunning},
        {"no slot left", "ooga+nada", 20005, kGameResultGameOver},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        map.spawnFactory = c.answer;
        map.spawnType = "P51D";
        log.clear();
        game->PlacePlayer(0, host.player);
        // Stops the test here if no player was handed over, as the next line dereferences him.
        ASSERT_NE(user.player, nullptr);
        EXPECT_EQ(user.player->GetNetID(), c.expectPlayer);
        EXPECT_EQ(game->GetResult(), c.result);
    }
    // The granted type was used; the buoy placed the first one 200 m above itself.
    cIOccupant* granted = World()->FindOccupant(20000);
    ASSERT_NE(granted, nullptr);
    EXPECT_EQ(static_cast<cTypedOccupant*>(granted)->data->mTypeName, std::string("P51D"));
    EXPECT_EQ(*granted->GetPosition(), (sVector{buoyAt.x, buoyAt.y + 200 * kM, buoyAt.z}));
    EXPECT_EQ(World()->FindOccupant(20001), nullptr);  // the take-over made nothing
}

TEST_F(FreeFlightPlayTest, KeysTable) {
    cTypedOccupant* player = AddPlayer(7);
    map.info->sunAngleAu = 8190;
    NewGame();
    const uint32_t firstId = host.noting.nextId;
    // The rows run on one game, so the sun angle carries over: Shift+W raises 8190 by 182 to 8372
    // and Ctrl+W takes it back to 8190. Key 16 is Shift and 17 is Ctrl.
    const struct {
        const char* why;
        int32_t key;
        std::set<int32_t> held;
        bool cheat, fpp;
        std::vector<std::string> expect;  // host, front end and user entries
    } kCases[] = {
        {"B outside the cockpit", 66, {}, false, false, {}},
        {"B in the cockpit", 66, {}, false, true, {"fe.show Markers On"}},
        {"T without cheats", 84, {}, false, false, {}},
        {"Shift+W", 87, {16}, false, false, {"host.sun 8372 49140"}},
        {"Ctrl+W back", 87, {17}, false, false, {"host.sun 8190 49140"}},
        {"Ctrl+H hops the view", 72, {17}, true, false, {"user.view 7"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        host.keysDown = c.held;
        host.cheat = c.cheat;
        player->fpp = c.fpp;
        log.clear();
        game->HandleKey(c.key);
        std::vector<std::string> seen;
        for (const std::string& entry : log) {
            // A search with rfind from position 0 can match only at the start of the entry, so
            // this is a test for the prefix. Entries of the occupant and the helper are left out
            // of the comparison.
            if (entry.rfind("host.", 0) == 0 || entry.rfind("fe.", 0) == 0 ||
                entry.rfind("user.", 0) == 0) {
                seen.push_back(entry);
            }
        }
        EXPECT_EQ(seen, c.expect);
    }
    // Of the two B rows just the one in the cockpit switched the markers.
    EXPECT_TRUE(game->AreMarkersOn());
    EXPECT_EQ(host.noting.nextId, firstId);  // no key but T takes an id
    EXPECT_EQ(World()->FindOccupant(firstId), nullptr);
}

TEST_F(FreeFlightPlayTest, CheatKeysCycleAndSpawnTheRespawnType) {
    cTypedOccupant* player = AddPlayer(7, {kM * 1000, kM * 50, kM * 1000});
    NewGame();
    // Without cheats T does nothing, so they are switched on before the first key.
    host.cheat = true;
    game->HandleKey(84);  // plain T: the default respawn type
    cIOccupant* spawned = World()->FindOccupant(20000);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(static_cast<cTypedOccupant*>(spawned)->data->mTypeName, std::string("P51D"));
    // The new aircraft appears 30 m above the player, clear of his own position.
    EXPECT_EQ(spawned->GetPosition()->y, player->position.y + 30 * kM);
    host.keysDown = {16};
    game->HandleKey(84);  // Shift+T: the next type of the family
    // The chosen type is kept for the process and not in the game, so it outlasts this game
    // object.
    EXPECT_EQ(FreeFlightProcess().respawnType, "BUOY");
    host.keysDown = {17};
    game->HandleKey(84);  // Ctrl+T: nothing
    // Just the plain T took an id, 20000; neither choosing the next type nor Ctrl+T took another.
    EXPECT_EQ(host.noting.nextId, 20001u);
}

TEST_F(FreeFlightPlayTest, LensFlareFollowsTheSunAngle) {
    AddPlayer(7);
    NewGame();
    // One key press moves the sun by 182. Here -172 + 182 gives 10 and the flare goes on; below,
    // 191 - 182 gives 9 and it goes off. The two results lie one unit apart.
    map.info->sunAngleAu = -172;
    host.keysDown = {16};
    log.clear();
    game->HandleKey(87);
    EXPECT_EQ(Entries("host.flare"), std::vector<std::string>{"host.flare on"});
    map.info->sunAngleAu = 191;
    host.keysDown = {17};
    log.clear();
    game->HandleKey(87);
    EXPECT_EQ(Entries("host.flare"), std::vector<std::string>{"host.flare off"});
}

TEST_F(FreeFlightPlayTest, KeysGoToTheOccupantThenTheHelper) {
    cTypedOccupant* player = AddPlayer(7);
    NewGame();
    // An occupant that does not pass keys on uses them up, so the answer is true even though the
    // helper would say false. The single helper entry at the end comes from the second call, which
    // shows that the first one did not reach the helper.
    player->passKeys = false;
    maker.helper.keyAnswer = false;
    EXPECT_TRUE(game->HandleKey(65));  // the occupant used it
    player->passKeys = true;
    EXPECT_FALSE(game->HandleKey(65));  // the helper's answer
    EXPECT_EQ(Entries("helper.key"), std::vector<std::string>{"helper.key 65"});
}

TEST_F(FreeFlightPlayTest, KillAndTimeLimitsEndAFreeForAll) {
    // The game is made at the start time and checked at the check time (server times).
    const struct {
        const char* why;
        // A limit or alarm of 0 means there is none. The alarm decides, not the time since the
        // start: the game that ends has run for 6 s of its 60 s limit. It ends once the server
        // time is a full second past the alarm, at 11000 for an alarm at 10000, but not at 10999.
        int32_t killLimit, kills, timeLimitS, alarmMs, startMs, checkMs;
        bool ends;
    } kCases[] = {
        {"kill limit reached", 5, 5, 0, 0, 0, 0, true},
        {"kill limit not reached", 5, 4, 0, 0, 0, 0, false},
        {"no kill limit", 0, 50, 0, 0, 0, 0, false},
        {"time over by a second", 0, 0, 60, 10000, 5000, 11000, true},
        {"time over by less", 0, 0, 60, 10000, 5000, 10999, false},
        {"no alarm yet", 0, 0, 60, 0, 5000, 11000, false},
        // The last game's alarm, still there until the host player sets this game's.
        {"an earlier game's alarm", 0, 0, 60, 10000, 10001, 12000, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        SetUp();
        map.AddType("FREEFORALL");
        frontEnd.options.killLimit = c.killLimit;
        frontEnd.options.timeLimitS = c.timeLimitS;
        frontEnd.AddPilot(1, 7, c.kills);
        host.noting.alarmMs = c.alarmMs;
        // The start time has to be set before the game is made, because an alarm that lies before
        // the start, 10000 against 10001, is ignored.
        host.noting.serverMs = c.startMs;
        AddPlayer(7);
        NewGame();
        host.noting.serverMs = c.checkMs;
        game->BeginFrame();
        // Reaching a limit records the result in the same frame, but the state is only pending
        // until that result has been seen.
        EXPECT_EQ(game->GetResult(), c.ends ? kGameResultGameOver : kGameStateRunning);
        EXPECT_EQ(game->GetGameState(), c.ends ? kGameStateResultPending : kGameStateRunning);
        EXPECT_EQ(frontEnd.listsOut, 0);
        game.reset();
        World()->ClearWorld();
        frontEnd.pilots.clear();
        *map.info = sMapInfo{};
    }
}

// A game no time alarm times, a solo training, ends on the map's clock whatever happens to its
// objectives; a timed network game is left to its alarm, and a free for all to its limits.
TEST_F(FreeFlightPlayTest, TheMapsClockEndsAGameNoAlarmTimes) {
    const struct {
        const char* why;
        const char* type;
        // No time left counts only when the map has a time limit, so 0 left with a limit of 0 does
        // not end the game. An alarm other than 0 takes the map's clock out of play, even with no
        // time left on it.
        int32_t timeLimitS, timeLeftS, alarmMs;
        bool ends;
    } kCases[] = {
        {"training whose time ran out", "ENGAGEMENT", 480, 0, 0, true},
        {"training with time left", "ENGAGEMENT", 480, 1, 0, false},
        {"map without a time limit", "ENGAGEMENT", 0, 0, 0, false},
        {"network game timed by its alarm", "ENGAGEMENT", 480, 0, 600000, false},
        {"free for all", "FREEFORALL", 480, 0, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        SetUp();
        map.AddType(c.type);
        map.timeLimitS = c.timeLimitS;
        map.timeLeftS = c.timeLeftS;
        host.noting.alarmMs = c.alarmMs;
        AddPlayer(7);
        NewGame();
        game->BeginFrame();
        EXPECT_EQ(game->GetResult(), c.ends ? kGameResultGameOver : kGameStateRunning);
        EXPECT_EQ(game->GetGameState(), c.ends ? kGameStateResultPending : kGameStateRunning);
        game.reset();
        World()->ClearWorld();
        *map.info = sMapInfo{};
    }
}

TEST_F(FreeFlightPlayTest, PlacingsShareTiesAndSkipThePlaceAfter) {
    const struct {
        uint32_t localPilot;
        // Pilots 1 and 2 tie at 7 kills and both take first place, with 10 as the last number of
        // the entry. Pilot 3 has 3 kills and gets second place with 5, so the tie uses up one
        // place.
        std::vector<std::string> expect;
    } kCases[] = {
        {1, {"user.stat 0 14 10", "fe.all TAKES 1ST PLACE!!!"}},
        {2, {"user.stat 0 14 10", "fe.all TAKES 1ST PLACE!!!"}},
        {3, {"user.stat 0 14 5", "fe.all TAKES 2ND PLACE!!!"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.localPilot);
        SetUp();
        map.AddType("FREEFORALL");
        // The limit equals the kills of the leaders, so the very first frame ends the game and
        // announces the placing.
        frontEnd.options.killLimit = 7;
        frontEnd.AddPilot(1, 7, 7);
        frontEnd.AddPilot(2, 8, 7);
        frontEnd.AddPilot(3, 9, 3);
        // The placing follows the local user's id and not the occupant, which is 7 in all the
        // rows.
        host.localUserId = int32_t(c.localPilot);
        AddPlayer(7);
        NewGame();
        log.clear();
        game->BeginFrame();
        std::vector<std::string> seen = Entries("user.stat");
        // The two kinds of entry are gathered separately, so their order relative to each other in
        // the log is not checked.
        for (const std::string& entry : Entries("fe.all")) seen.push_back(entry);
        EXPECT_EQ(seen, c.expect);
        game.reset();
        World()->ClearWorld();
        frontEnd.pilots.clear();
        *map.info = sMapInfo{};
    }
}

TEST_F(FreeFlightPlayTest, EndSequenceFliesTheLoneAircraftAndHandsOverTheResult) {
    AddPlayer(7);
    NewGame();
    // The Axis start with 10 points, so this takes them to 0, and the side that runs out of points
    // is the winner.
    game->ReduceAxisPoints(10);
    log.clear();
    game->BeginFrame();
    EXPECT_STREQ(game->BulletinLine(0), "N.O.T.A.M. Re. AXIS VICTORY");
    EXPECT_STREQ(game->BulletinLine(4), "The mission is over. Victory belongs to the Axis");
    cIOccupant* lone = World()->FindOccupant(20000);
    ASSERT_NE(lone, nullptr);
    // The lone aircraft starts at 20000 m along x and z and 2000 m up, in units of 1024 to the
    // metre.
    EXPECT_EQ(*lone->GetPosition(), (sVector{20480000, 2048000, 20480000}));
    EXPECT_EQ(Entries("20000."), (std::vector<std::string>{"20000.FPP off", "20000.Update",
                                                           "20000.Update", "20000.command GO RIGHT",
                                                           "20000.command SET HIGH-DETAIL"}));
    EXPECT_EQ(Entries("helper.mode"), std::vector<std::string>{"helper.mode 4"});
    // The result exists already, but after a victory on points the state stays running until the
    // end sequence is over.
    EXPECT_EQ(game->GetGameState(), kGameStateRunning);

    // The sequence has to last longer than 90 s: at exactly 90000 ms the state is still running,
    // and one millisecond more hands over the result.
    clock_advance_ms(90000);
    game->BeginFrame();
    EXPECT_EQ(game->GetGameState(), kGameStateRunning);
    clock_advance_ms(1);
    game->BeginFrame();
    EXPECT_EQ(game->GetGameState(), kGameResultAxisVictory);
    EXPECT_EQ(World()->FindOccupant(20001), nullptr);  // made once

    // Tab ends it at once.
    NewGame();
    // The clock does not move in this part, so the final state can only come from the held key, 9
    // for Tab. The bulletin is written all the same.
    game->SetGameState(kGameResultGameOver);
    host.keysDown = {9};
    game->BeginFrame();
    EXPECT_EQ(game->GetGameState(), kGameResultGameOver);
    EXPECT_STREQ(game->BulletinLine(0), "N.O.T.A.M. Re. GAME IS OVER");
}

// The first side out of points has won: the other side's objective lost while the bulletin
// already names the winner leaves the bulletin, the result and the final state as they were.
TEST_F(FreeFlightPlayTest, AnObjectiveLostDuringTheBulletinLeavesTheResult) {
    AddPlayer(7);
    map.alliedPoints = 300;
    map.axisPoints = 300;
    NewGame();
    // The points are not held at 0: 300 - 400 is returned as -100.
    EXPECT_EQ(game->ReduceAlliedPoints(400), -100);  // the Axis bunker: the Allies have won
    game->BeginFrame();
    ASSERT_STREQ(game->BulletinLine(0), "N.O.T.A.M. Re. ALLIED VICTORY");
    clock_advance_ms(30000);
    EXPECT_EQ(game->ReduceAxisPoints(400), -100);  // the hangar, half a minute later
    EXPECT_EQ(game->GetResult(), kGameResultAlliedVictory);
    game->BeginFrame();
    EXPECT_STREQ(game->BulletinLine(0), "N.O.T.A.M. Re. ALLIED VICTORY");
    // 30 s and 61 s make 91 s since the bulletin began, just past the 90 s it lasts. Had the
    // second objective started the sequence again, 61 s would not be enough and the state would
    // still be running.
    clock_advance_ms(61000);
    game->BeginFrame();
    EXPECT_EQ(game->GetGameState(), kGameResultAlliedVictory);
}

// A game over names the game the map is played as.
TEST_F(FreeFlightPlayTest, GameOverBulletinNamesTheGameOfTheMap) {
    const struct {
        // FREEFORALL goes before ENGAGEMENT, and so does MISSION even when it is added second. A
        // map without a type is named as a free for all, although its player is not placed by the
        // engagement rules.
        std::vector<const char*> types;
        const char* line;
    } kCases[] = {
        {{"FREEFORALL"}, "The Free for all Game is over. Please be advised"},
        {{"ENGAGEMENT"}, "The Engagement Game is over. Please be advised"},
        {{"MISSION"}, "The Mission Game is over. Please be advised"},
        {{"ENGAGEMENT", "MISSION"}, "The Mission Game is over. Please be advised"},
        {{"FREEFORALL", "ENGAGEMENT"}, "The Free for all Game is over. Please be advised"},
        {{}, "The Free for all Game is over. Please be advised"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        SetUp();
        for (const char* type : c.types) map.AddType(type);
        AddPlayer(7);
        NewGame();
        game->SetGameState(kGameResultGameOver);
        game->BeginFrame();
        EXPECT_STREQ(game->BulletinLine(0), "N.O.T.A.M. Re. GAME IS OVER");
        EXPECT_STREQ(game->BulletinLine(4), c.line);
        EXPECT_STREQ(game->BulletinLine(5),
                     "that game information is available. All pilots should");
        game.reset();
        World()->ClearWorld();
        *map.info = sMapInfo{};
    }
}

// The names the sequence falls back to need not exist: an aircraft of the player's side flies.
TEST_F(FreeFlightPlayTest, LoneAircraftFallsBackToAnAircraftOfThePlayersSide) {
    // The words carry the side of a type. RAFT and DINGHY belong to another family, so the
    // fighters can't supply them by name and only their side can lead to an aircraft.
    fighters.AddType("AXISPLANE", {"AIRCRAFT", "AXIS"});
    fighters.AddType("MUSTANG", {"AIRCRAFT", "ALLIED"});
    cTypeFactory others(IID_FlyableFactory, "BOATS", &log);
    others.AddType("RAFT", {"AXIS"});
    others.AddType("DINGHY", {"ALLIED"});
    struct sCase {
        const char* playerType;  // null: no player occupant
        cTypeFactory* family;
        const char* flown;
    };
    const sCase cases[] = {
        {nullptr, &fighters, "MUSTANG"},  // no player: the allied aircraft
        {"RAFT", &others, "AXISPLANE"},   // an axis type the family lacks
        {"DINGHY", &others, "MUSTANG"},   // an allied one
        {"BANDIT", &fighters, "BANDIT"},  // the player's own type when there is one
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.playerType ? c.playerType : "no player");
        // The counter goes back for each row so that the lone aircraft has the id 20000 every
        // time.
        host.noting.nextId = 20000;
        AddPlayer(7);  // a game starts with a player
        NewGame();
        // The player is taken away after the construction, since a game made without one would be
        // over from the start.
        host.player = nullptr;  // then he may have gone
        if (c.playerType) {
            // This occupant is made directly and not through the world, so clearing the world does
            // not release it; the test gives up its own reference at the end of the row.
            host.player =
                new cTypedOccupant(&log, c.family->GetOccupantData(c.playerType), c.family);
        }
        game->SetGameState(kGameResultGameOver);
        game->BeginFrame();
        cIOccupant* lone = World()->FindOccupant(20000);
        ASSERT_NE(lone, nullptr);
        EXPECT_STREQ(lone->GetOccupantData()->mTypeName, c.flown);
        game.reset();
        World()->ClearWorld();
        if (host.player) host.player->Release();
        host.player = nullptr;
    }
}

TEST_F(FreeFlightPlayTest, BulletinRisesOverTheScreenAndFadesOut) {
    AddPlayer(7);
    cNotingEffects effects;
    effects.log = &log;
    effects.label = "effects";
    host.effects = &effects;
    NewGame();
    game->SetGameState(kGameResultGameOver);
    // The first frame after the result starts the sequence, and the times below count from here.
    game->BeginFrame();
    clock_advance_ms(25000);
    log.clear();
    game->UpdateFrame();
    // Stops the test before the first two entries are read if fewer were drawn.
    ASSERT_GE(host.drawn.size(), 2u);
    EXPECT_EQ(host.drawn[0].text, "N.O.T.A.M. Re. GAME IS OVER");
    // Each line is drawn first in black and then in colour one pixel further left and up, so the
    // black copy is left as a shadow: 170, 240 and then 169, 239.
    EXPECT_EQ(host.drawn[0].x, 170);
    EXPECT_EQ(host.drawn[0].y, 240);
    EXPECT_EQ(host.drawn[0].colour.red, 0);
    EXPECT_EQ(host.drawn[1].x, 169);
    EXPECT_EQ(host.drawn[1].y, 239);
    EXPECT_EQ(host.drawn[1].colour.red, 255);
    EXPECT_EQ(host.drawn[1].colour.blue, 0);
    // 240 pixels left below the first line: 16 lines of 15 pixels, drawn twice each.
    EXPECT_EQ(host.drawn.size(), 34u);
    EXPECT_EQ(Entries("host.font"), std::vector<std::string>{"host.font 14pt"});
    EXPECT_EQ(Entries("user.player"), std::vector<std::string>{"user.player none"});
    // At 25 s the fade has not begun; at 87 s, 25 and 62 together, it has.
    EXPECT_TRUE(Entries("effects.fade").empty());

    clock_advance_ms(62000);  // 87 s: one second into the fade
    log.clear();
    game->UpdateFrame();
    EXPECT_EQ(Entries("effects.fade"), std::vector<std::string>{"effects.fade 5"});
    EXPECT_TRUE(Entries("host.font").empty());  // selected once in the process
}
