// Construction, the per-frame steps and the game state of a free-flight game.
#include "tests/Plugins/ModeFreeFlight/FreeFlightFixture.h"

using FreeFlightGameTest = FreeFlightFixture;

TEST_F(FreeFlightGameTest, ThePlayerStartsAtTheStartPointOfItsIdBlock) {
    map.routes["ALLIED"] = {{{100, 0, 0}, {1, 0, 0}}, {{200, 0, 0}, {2, 0, 0}}};
    // The route has two starts, at x 100 and x 200. Id 25000 takes the first, 35000 the second,
    // and 9999, below both of them, falls back to the first.
    const struct {
        uint32_t netId;
        int32_t x;
    } kCases[] = {{25000, 100}, {35000, 200}, {9999, 100}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.netId);
        cTypedOccupant* player = AddPlayer(c.netId);
        NewGame();
        EXPECT_EQ(player->position.x, c.x);
        EXPECT_FALSE(game->IsGameOver());
    }
}

TEST_F(FreeFlightGameTest, ConstructionTakesTheHelperPointsLimitsAndMapType) {
    AddPlayer(7);
    map.AddType("freeforall");  // letter case counts
    map.alliedPoints = 30;
    frontEnd.options.killLimit = 5;
    // What was logged during the setup goes away here, so the comparison below sees just the
    // helper calls made by the constructor.
    log.clear();
    NewGame();
    EXPECT_EQ(Entries("helper."), (std::vector<std::string>{"helper.follow 7", "helper.distance 20",
                                                            "helper.turn -5460"}));
    EXPECT_EQ(game->GetAlliedPoints(), 30);
    EXPECT_FALSE(game->IsFreeForAll());
    EXPECT_EQ(game->GetHelper(), &maker.helper);
    EXPECT_EQ(game->GetGameState(), kGameStateRunning);
    // A refused query has to answer 0 and leave the pointer null; the same pointer then serves the
    // query that succeeds.
    void* out = nullptr;
    EXPECT_EQ(game->QueryInterface(IID_FrontEnd, &out), 0);  // the game is no front end
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(game->QueryInterface(IID_Plugin, &out), 1);
}

TEST_F(FreeFlightGameTest, AGameMissingWhatItNeedsStaysOver) {
    const struct {
        const char* why;
        // Lambdas without a capture convert to this plain function pointer, so they get the
        // fixture as an argument.
        void (*spoil)(FreeFlightFixture*);
        // A helper plug-in that is present but makes nothing ends the game, while a loader without
        // such a plug-in does not.
        bool over;
    } kCases[] = {
        {"no map", [](FreeFlightFixture* f) { f->host.map = nullptr; }, true},
        {"no player occupant", [](FreeFlightFixture* f) { f->host.player = nullptr; }, true},
        {"helper plug-in makes nothing", [](FreeFlightFixture* f) { f->maker.refuse = true; },
         true},
        {"no helper plug-in at all",
         [](FreeFlightFixture* f) { f->host.loader.plugins = {&f->fighters}; }, false},
        {"no front end", [](FreeFlightFixture* f) { f->host.frontEnd = nullptr; }, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // A row alters the host or the maker that the rows share, so the setup runs again before
        // the next row builds on them.
        SetUp();
        AddPlayer(7);
        c.spoil(this);
        NewGame();
        EXPECT_EQ(game->IsGameOver(), c.over);
        EXPECT_EQ(game->BeginFrame(), !c.over);
        game->UpdateFrame();  // never crashes, over or not
        game.reset();
        World()->ClearWorld();
    }
}

TEST_F(FreeFlightGameTest, GameStateTruthTable) {
    AddPlayer(7);
    NewGame();
    // The return value is the result so far, not the new state: the state moves to "seen" while
    // the answer is still "running". With the result already seen, the victory set next becomes
    // the state without a pending step.
    EXPECT_EQ(game->SetGameState(kGameStateResultSeen), kGameStateRunning);  // no result yet
    EXPECT_EQ(game->GetGameState(), kGameStateResultSeen);
    EXPECT_EQ(game->SetGameState(kGameResultAxisVictory), kGameResultAxisVictory);  // at once
    EXPECT_EQ(game->GetGameState(), kGameResultAxisVictory);

    NewGame();
    // This is the opposite order: the result comes first, so the state waits as pending until
    // "seen" arrives and turns it into the result.
    EXPECT_EQ(game->SetGameState(kGameResultGameOver), kGameResultGameOver);
    EXPECT_EQ(game->GetGameState(), kGameStateResultPending);
    EXPECT_EQ(game->GetResult(), kGameResultGameOver);
    EXPECT_EQ(game->SetGameState(kGameStateResultSeen), kGameResultGameOver);
    EXPECT_EQ(game->GetGameState(), kGameResultGameOver);

    NewGame();
    map.alliedPoints = 10;
    // 10 - 10 leaves 0, which records the Allied victory as the result but leaves the state
    // running. The Axis reduction after it, 10 - 3 = 7, does not touch that result.
    EXPECT_EQ(game->ReduceAlliedPoints(10), 0);
    EXPECT_EQ(game->GetResult(), kGameResultAlliedVictory);
    EXPECT_EQ(game->GetGameState(), kGameStateRunning);
    EXPECT_EQ(game->ReduceAxisPoints(3), 7);
    EXPECT_EQ(game->GetResult(), kGameResultAlliedVictory);
}

TEST_F(FreeFlightGameTest, FramesRunTheirStepsInOrder) {
    AddPlayer(7);
    cNotingEffects effects;
    effects.log = &log;
    effects.label = "effects";
    host.effects = &effects;
    NewGame();
    log.clear();
    EXPECT_TRUE(game->BeginFrame());
    EXPECT_TRUE(game->HasStarted());
    EXPECT_TRUE(game->UpdateFrame());
    // Both calls write to one log that is compared whole, so an extra call fails just as a swapped
    // one does. The helper steps after the player's update and draws after the view is rendered.
    EXPECT_EQ(log, (std::vector<std::string>{"7.Update", "helper.Step", "effects.Step",
                                             "map.ApplyGameEnvironment", "7.SelectLOD",
                                             "effects.Draw", "host.UpdateSkyBackground",
                                             "host.RenderView", "helper.Draw"}));
    game->SetGameOver(true);
    EXPECT_FALSE(game->BeginFrame());
}

TEST_F(FreeFlightGameTest, EndingTheGameAtAnyMomentGivesEverythingBack) {
    AddPlayer(7);
    // The counts are taken with the player in place but before a game exists, so a reference that
    // a destroyed game still held would show up as a difference.
    const uint32_t hostRefs = host.mRefCount, mapRefs = map.mRefCount,
                   networkerRefs = host.noting.mRefCount, serviceRefs = host.service.mRefCount;
    const struct {
        const char* why;
        int frames;
        bool result;
    } kCases[] = {{"before any frame", 0, false},
                  {"while running", 3, false},
                  {"in the end sequence", 3, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        NewGame();
        // A pending result makes the frames below run the end sequence, so the game is destroyed
        // with that sequence under way.
        if (c.result) game->SetGameState(kGameResultGameOver);
        for (int i = 0; i < c.frames; ++i) {
            game->BeginFrame();
            game->UpdateFrame();
        }
        log.clear();
        game.reset();
        EXPECT_EQ(Entries("helper.Release"), std::vector<std::string>{"helper.Release"});
        EXPECT_EQ(host.mRefCount, hostRefs);
        EXPECT_EQ(map.mRefCount, mapRefs);
        EXPECT_EQ(host.noting.mRefCount, networkerRefs);
        EXPECT_EQ(host.service.mRefCount, serviceRefs);
    }
}
