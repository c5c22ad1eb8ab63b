// The weapon factory's files and the weapon's shots: rates, rounds, the live-projectile cap,
// other players' gunfire, projectile cycling, sounds and muzzle effects.
#include <gtest/gtest.h>

#include "tests/Plugins/Weapons/WeaponsFixture.h"

namespace {

// The TYPE line matters as much as the speed: the sound test relies on a bullet being treated
// differently from a shell.
const char* const kBullet = "NAME: BULLET\r\nTYPE: BULLET\r\nVELOCITY: 0 0 800\r\n";

}  // namespace

// The file's own name is the key, in capitals: gun.wpn is found as GUN, and ROCKETS.WPN as ROCKETS
// although its NAME line says R. The mixed line ends, letter cases and surplus words are there to
// show that they do not disturb the fields.
TEST_F(WeaponsTest, DefinitionFilesGiveTheirFields) {
    Weapons({
        {"gun.wpn",
         "name: Gun\r\nrounds: 30\r\nrpm: 0\r\nprojectile: bullet\r\n"
         "sound: mg.wav extra\r\neffect: flash 1\r\nffb: kick"},
        {"Sub/ROCKETS.WPN",
         "NAME: R\nPROJECTILE: PROJECTILE ROCKET\nPROJECTILE: X TORPEDO T.MIS\n"
         "ROUNDS: 4294967297\nRPM: -5\n"},
        {"Other/GUN.WPN", "ROUNDS: 1\n"},  // same name later in the listing: ignored
        {"Cut.WPN", "ROUNDS: 7\x01 99\nNOTES: X\n"},
        {"EMPTY.WPN", ""},
        {"readme.txt", "ROUNDS: 5\n"},
    });
    // A weapon with nothing to fire is named, once, with why it stays silent.
    ASSERT_EQ(host.mDataFileReports.size(), 2u);
    // The two files without a projectile are expected in listing order, Cut before EMPTY.
    for (size_t i = 0; i < 2; ++i) {
        const std::string& line = host.mDataFileReports[i];
        EXPECT_NE(line.find(i == 0 ? "Cut.WPN: " : "EMPTY.WPN: "), std::string::npos) << line;
        EXPECT_NE(line.find("names no projectile"), std::string::npos) << line;
    }
    sWeaponDefinition* gun = weapons->Find("GUN");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->name, "GUN");
    EXPECT_EQ(gun->rounds, 30);
    // A rate of 0 gives the default, while the -5 of ROCKETS below is kept as written.
    EXPECT_EQ(gun->rate, kWeaponDefaultRate);
    // A single word after PROJECTILE is the type; the factory then defaults to PROJECTILE and the
    // mission to "0". Two words are factory and type, and a third is the mission, as the ROCKETS
    // file shows.
    EXPECT_EQ(gun->projectileTypes, std::vector<std::string>{"BULLET"});
    EXPECT_EQ(gun->projectileFactories, std::vector<std::string>{"PROJECTILE"});
    EXPECT_EQ(gun->projectileMissions, std::vector<std::string>{"0"});
    EXPECT_EQ(gun->sound, "MG.WAV");
    EXPECT_EQ(gun->effect, "FLASH");
    // Set by the 1 after the effect's name.
    EXPECT_TRUE(gun->effectOnProjectile);
    EXPECT_EQ(gun->forceFeedbackEffect, "KICK");  // the last line had no line break

    sWeaponDefinition* rockets = weapons->Find("ROCKETS");
    ASSERT_NE(rockets, nullptr);
    EXPECT_EQ(rockets->projectileTypes, (std::vector<std::string>{"ROCKET", "TORPEDO"}));
    EXPECT_EQ(rockets->projectileFactories, (std::vector<std::string>{"PROJECTILE", "X"}));
    EXPECT_EQ(rockets->projectileMissions, (std::vector<std::string>{"0", "T.MIS"}));
    EXPECT_EQ(rockets->rounds, 2147483647);  // held to 32 bits, not wrapped to 1
    EXPECT_EQ(rockets->rate, -5);

    ASSERT_NE(weapons->Find("CUT"), nullptr);
    // The number ends at the control character, so the 99 after it is not read. The definition
    // exists even though the file was reported for naming no projectile.
    EXPECT_EQ(weapons->Find("CUT")->rounds, 7);
    EXPECT_EQ(weapons->Find("README"), nullptr);
}

TEST_F(WeaponsTest, UnknownNamesFallBackToTheGunAndAreLoggedCleanly) {
    Weapons({{"GUN.WPN", "ROUNDS: 3\nPROJECTILE: BULLET\n"}});
    cWeapon* made = Make("LASER\nWPN = FORGED");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRounds(), 3);
    // The line break inside the name is logged as a question mark, so a made-up name cannot start
    // a log line of its own.
    EXPECT_EQ(mTemp.Read("LOG.TXT"), "WPN = LASER?WPN = FORGED\n");

    Weapons({});
    weapons = std::make_unique<cWeaponFactory>(&host, (mTemp.Path() / "None").string().c_str());
    // Starts as a non-null value so that the null check below proves Create wrote to it on
    // failure.
    cIWeapon* none = reinterpret_cast<cIWeapon*>(1);
    EXPECT_FALSE(weapons->Create(&none, "ANY"));
    EXPECT_EQ(none, nullptr);
}

// A weapon file gone from the folder is named where the player reads about files, not only in
// the log; a name that is no file's (from a spoiled loadout or another machine) is only logged.
TEST_F(WeaponsTest, AMissingWeaponFileIsNamedWithWhatFiresInstead) {
    Weapons({{"GUN.WPN", "ROUNDS: 3\nPROJECTILE: BULLET\n"}});
    // The same missing name is asked for twice and must be reported once; the name with a line
    // break after it adds no report, which leaves the total at one.
    ASSERT_NE(Make("MG12"), nullptr);
    ASSERT_NE(Make("MG12"), nullptr);
    ASSERT_NE(Make("LASER\nWPN = FORGED"), nullptr);
    ASSERT_EQ(host.mDataFileReports.size(), 1u);
    const std::string& line = host.mDataFileReports[0];
    EXPECT_NE(line.find("Weapons\\MG12.WPN: missing; the weapon fires as GUN does"),
              std::string::npos)
        << line;
    ASSERT_EQ(host.mDataNotices.size(), 1u);

    Weapons({});
    weapons = std::make_unique<cWeaponFactory>(&host, (mTemp.Path() / "None").string().c_str());
    cIWeapon* none = nullptr;
    EXPECT_FALSE(weapons->Create(&none, "MG20"));
    ASSERT_EQ(host.mDataFileReports.size(), 2u);
    EXPECT_NE(host.mDataFileReports[1].find("MG20.WPN: missing; there is no GUN.WPN either"),
              std::string::npos)
        << host.mDataFileReports[1];
}

// The interval is a minute divided by the rate: 600 gives 60000 / 600 = 100 ms. A missing or zero
// rate gives the default's 6 ms, and a negative one 60000 ms, the same as one shot a minute.
TEST_F(WeaponsTest, FiringRateAllowsOneShotPerInterval) {
    struct sCase {
        const char* rateLine;
        uint32_t intervalMs;
    } cases[] = {{"", 6}, {"RPM: 0\n", 6}, {"RPM: 600\n", 100}, {"RPM: -20\n", 60000}};
    Projectiles({{"BULLET", kBullet}});
    Firer(10);
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.rateLine);
        Weapons({{"GUN.WPN", std::string("ROUNDS: 100\nPROJECTILE: BULLET\n") + c.rateLine}});
        Make("GUN");
        EXPECT_TRUE(FireFrom(10));  // the first shot is never delayed
        clock_advance_ms(c.intervalMs - 1);
        EXPECT_FALSE(FireFrom(10));
        clock_advance_ms(1);  // a refused attempt did not move the last shot
        EXPECT_TRUE(FireFrom(10));
        // Two shots were fired from 100 rounds; the refused attempt between them cost nothing.
        EXPECT_EQ(weapon->GetRounds(), 98);
        // Longer than the longest interval in the table, 60 s, so no case can hold back the next.
        clock_advance_ms(100000);
    }
}

// A file without a ROUNDS line gives an empty weapon, and arcade play does not fill it. With 10
// rounds in arcade play, ten shots go off, the eleventh attempt is refused and refills the weapon,
// and the twelfth fires.
TEST_F(WeaponsTest, RoundsRunOutUnlessTheGameRefillsThem) {
    Projectiles({{"BULLET", kBullet}});
    struct sCase {
        const char* rounds;
        bool unlimited;
        std::vector<bool> shots;
    } cases[] = {
        {"", false, {false, false, false}},
        {"", true, {false, false, false}},
        {"ROUNDS: 2\n", false, {true, true, false, false}},
        {"ROUNDS: 10\n",
         true,
         {true, true, true, true, true, true, true, true, true, true, false, true}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(std::string(c.rounds) + (c.unlimited ? " arcade" : ""));
        Weapons({{"GUN.WPN", std::string("PROJECTILE: BULLET\n") + c.rounds}});
        Make("GUN");
        world.ReleaseAll();  // the last case's firer and its shots go back
        Firer(20)->mArcade = c.unlimited;
        for (size_t i = 0; i < c.shots.size(); ++i) {
            // More than the default interval of 6 ms, so the rounds alone decide the answer.
            clock_advance_ms(10);
            EXPECT_EQ(FireFrom(20), c.shots[i]) << "attempt " << i + 1;
        }
    }
    Make("GUN");
    weapon->SetRounds(1);
    clock_advance_ms(10);
    EXPECT_TRUE(FireFrom(20));
    // Firer 20 is still the arcade one from the last case, so this shows that the last shot itself
    // does not refill the weapon.
    EXPECT_EQ(weapon->GetRounds(), 0);
}

TEST_F(WeaponsTest, LiveProjectileCapSilencesOnlyOthersAndFailedShotsNeverCount) {
    Projectiles({{"BULLET", kBullet}});
    Weapons({{"GUN.WPN", "ROUNDS: 1000\nPROJECTILE: BULLET\n"},
             {"DUD.WPN", "ROUNDS: 1000\nPROJECTILE: NOFACTORY NOTHING\n"}});
    Firer(30);
    cOccupant* player = Firer(31);
    host.player = player;

    // Creations that fail leave the count alone, however many there are.
    Make("DUD");
    // Replaces the maker so that a creation that gets this far makes nothing. The world still
    // notes the request, which is how the test counts 150 attempts with a live count of 0.
    world.maker = [](const char*, uint32_t, uint32_t) -> cIOccupant* { return nullptr; };
    for (int i = 0; i < 150; ++i) {
        clock_advance_ms(10);
        EXPECT_TRUE(FireFrom(30));
    }
    EXPECT_EQ(world.counter, 0);
    const size_t idsBefore = world.created.size();
    EXPECT_EQ(idsBefore, 150u);

    // Also puts the real maker back in place of the failing one.
    Projectiles({{"BULLET", kBullet}});
    Make("GUN");
    // A shot passes while at most 100 projectiles live. The 101st sees 100 and goes off; the next
    // attempt sees 101 and is refused to the AI gun.
    for (int i = 0; i < 101; ++i) {
        clock_advance_ms(10);
        ASSERT_TRUE(FireFrom(30));
    }
    EXPECT_EQ(world.counter, 101);
    clock_advance_ms(10);
    EXPECT_FALSE(FireFrom(30));  // an AI gun waits
    EXPECT_TRUE(FireFrom(31));   // the player never does
    // Cleared first, because the player is among the occupants the world is about to release.
    host.player = nullptr;
    world.ReleaseAll();  // projectiles gone: the count follows
    EXPECT_EQ(world.counter, 0);
}

TEST_F(WeaponsTest, OtherPlayersGunfireMakesOnlyNearbyTracersAndTakesNoIdsOtherwise) {
    Projectiles({{"BULLET", kBullet}, {"NETBULLET", "SEQUENCE NUMBER: 1\nVELOCITY: 0 0 800\n"}});
    Weapons({{"GUN.WPN", "ROUNDS: 100\nPROJECTILE: BULLET\n"}});
    Make("GUN");
    Firer(40, 2);  // another machine's
    // World units are 1024 to a metre, and the shots start at the origin: 1999 m is just inside
    // the range at which tracers show, and the 2001 m used further down is just outside.
    helper.viewer = {0, 0, 1999 * 1024};
    const uint32_t firstId = host.networker.nextId;
    for (int i = 0; i < 20; ++i) {
        clock_advance_ms(10);
        EXPECT_TRUE(FireFrom(40));
    }
    // Twenty shots make two tracers, one in ten. They are of type NETBULLET, not the type the
    // weapon's file names.
    ASSERT_EQ(world.created.size(), 2u);
    EXPECT_EQ(world.created[0].type, "NETBULLET");
    EXPECT_EQ(world.created[0].factory, IID_ProjectileFactory);
    EXPECT_EQ(host.networker.nextId - firstId, 2u);  // an id for each tracer only
    EXPECT_EQ(world.occupants[world.created[0].netId]->GetParentID(), 40u);

    helper.viewer = {0, 0, 2001 * 1024};
    for (int i = 0; i < 10; ++i) {
        clock_advance_ms(10);
        EXPECT_TRUE(FireFrom(40));
    }
    EXPECT_EQ(world.created.size(), 2u);
    // Shots too far away to show still use up rounds and count as shots: 20 near and 10 far leave
    // 70 of 100.
    EXPECT_EQ(weapon->GetRounds(), 70);
    EXPECT_EQ(WeaponsModule().shots, 30u);

    // Without a camera the player's own occupant stands for the viewer; without either the
    // shot is too far to show.
    helper.hasViewer = false;
    // Ten shots span one whole tracer interval, so a viewer in range would have added exactly one.
    for (int i = 0; i < 10; ++i) {
        clock_advance_ms(10);
        FireFrom(40);
    }
    EXPECT_EQ(world.created.size(), 2u);
    // The player stands 100 m from the muzzle, well in range, so the next ten shots add the third
    // tracer.
    host.player = Firer(41, 1, {0, 0, 100 * 1024});
    for (int i = 0; i < 10; ++i) {
        clock_advance_ms(10);
        FireFrom(40);
    }
    EXPECT_EQ(world.created.size(), 3u);
}

// Two types over four shots must alternate as A B A B. The first one is random, so the test
// compares the shots with one another and not with fixed names.
TEST_F(WeaponsTest, ProjectileTypesCycleFromARandomStartAndTorpedoesGetTheirMission) {
    Projectiles({{"BULLET", kBullet}, {"TRACER", kBullet}, {"TORPEDO", "NAME: T\n"}});
    Weapons({{"GUN.WPN", "ROUNDS: 100\nPROJECTILE: BULLET\nPROJECTILE: PROJECTILE TRACER\n"},
             {"TORP.WPN", "ROUNDS: 5\nPROJECTILE: PROJECTILE TORPEDO RUN.MIS\n"},
             {"EMPTY.WPN", "ROUNDS: 5\n"}});
    Firer(50);
    cWeapon* gun = Make("GUN");
    EXPECT_STREQ(gun->GetProjectileType(1), "TRACER");
    EXPECT_EQ(gun->GetProjectileType(2), nullptr);
    EXPECT_EQ(gun->GetProjectileAltType(-1), nullptr);
    for (int i = 0; i < 4; ++i) {
        clock_advance_ms(10);
        FireFrom(50);
    }
    ASSERT_EQ(world.created.size(), 4u);
    EXPECT_NE(world.created[0].type, world.created[1].type);
    EXPECT_EQ(world.created[0].type, world.created[2].type);
    EXPECT_EQ(world.created[0].factory, IID_ProjectileFactory);  // found by the kind's name

    // The mission path is built from the map's folder, then Missions, then the file named on the
    // PROJECTILE line.
    std::strcpy(map.info->folder, "MAPS\\ISLE");
    Make("TORP");
    clock_advance_ms(10);
    FireFrom(50);
    EXPECT_STREQ(world.occupants[world.created.back().netId]->GetMissionFile(),
                 "MAPS\\ISLE\\Missions\\RUN.MIS");

    cWeapon* empty = Make("EMPTY");
    clock_advance_ms(10);
    EXPECT_FALSE(FireFrom(50));  // nothing to make: refused, round kept
    EXPECT_EQ(empty->GetRounds(), 5);
}

// Indexes into sounds follow the requests: 0 is the FLAK shot, 1 the player's first GUN shot, and
// from 2 on come the shots of the ring loop.
TEST_F(WeaponsTest, ShotSoundsAreLimitedAndTheirHandlesGivenBack) {
    Projectiles({{"BULLET", kBullet}, {"SHELL", "TYPE: SHELL\n"}});
    Weapons({{"GUN.WPN", "ROUNDS: 5000\nPROJECTILE: BULLET\nSOUND: MG.WAV\n"},
             {"FLAK.WPN", "ROUNDS: 5\nPROJECTILE: SHELL\nSOUND: FLAK.WAV\n"}});
    cOccupant* player = Firer(60);
    Firer(61);
    host.player = player;

    Make("FLAK");  // not a bullet: heard from anyone
    EXPECT_TRUE(FireFrom(61, true));
    ASSERT_EQ(sounds.requests, std::vector<std::string>{"FLAK.WAV 17 0"});
    EXPECT_EQ(sounds.sounds[0]->calls, std::vector<std::string>{"play"});

    Make("GUN");
    // Longer than the 50 ms limit between shot sounds, so the silence that follows is due to the
    // firer and not to the limit.
    clock_advance_ms(100);
    FireFrom(61, true);  // an AI's bullet: silent
    EXPECT_EQ(sounds.requests.size(), 1u);
    clock_advance_ms(100);
    FireFrom(60, true);
    clock_advance_ms(49);
    FireFrom(60, true);  // within 50 ms of the last shot sound
    EXPECT_EQ(sounds.requests.size(), 2u);

    cWeapon* gun = static_cast<cWeapon*>(weapon.get());
    // The player's first GUN sound already holds a slot. As many further sounds as the ring has
    // slots fill the others and then come back to that slot, pushing out sound 1 while sound 2
    // stays.
    for (int i = 0; i < kWeaponSoundRing; ++i) {
        clock_advance_ms(50);
        FireFrom(60, true);
    }
    // The ring came round once: the sound that held the slot went back to the service.
    EXPECT_TRUE(sounds.sounds[1]->givenBack);
    EXPECT_FALSE(sounds.sounds[2]->givenBack);
    EXPECT_EQ(gun->SoundInSlot(gun->SoundSlot()), sounds.sounds.back().get());
    // Letting the weapon go gives back the sounds still held in its ring.
    weapon.reset();
    EXPECT_TRUE(sounds.sounds.back()->givenBack);
    EXPECT_TRUE(sounds.sounds[2]->givenBack);
}

TEST_F(WeaponsTest, MuzzleEffectStartsAtThePointOrOnTheProjectile) {
    Projectiles({{"BULLET", kBullet}});
    Weapons({{"GUN.WPN", "ROUNDS: 9\nPROJECTILE: BULLET\nEFFECT: FLASH\n"},
             {"ROCKET.WPN", "ROUNDS: 9\nPROJECTILE: BULLET\nEFFECT: TRAIL 1\n"}});
    cOccupant* firer = Firer(70);
    cWeaponPoint point;
    point.mOffset = {1, 2, 3};
    Make("GUN");
    FireFrom(70, false, &point);
    ASSERT_EQ(effects.started.size(), 1u);
    EXPECT_EQ(effects.started[0].name, "FLASH");
    EXPECT_EQ(effects.started[0].occupant, firer);
    EXPECT_EQ(effects.started[0].position.z, 3);
    // With the firer's shape not displayed, the shot is fired but no effect starts at its weapon
    // point.
    firer->mShapeDisplay = false;
    clock_advance_ms(10);
    FireFrom(70, false, &point);
    EXPECT_EQ(effects.started.size(), 1u);

    Make("ROCKET");
    // The firer's shape is still off, yet the effect starts, because the 1 in EFFECT: TRAIL 1 ties
    // it to the round. The clock need not move, since a new weapon's first shot is not delayed.
    FireFrom(70, false, &point);
    ASSERT_EQ(effects.started.size(), 2u);
    EXPECT_EQ(effects.started[1].occupant, world.occupants[world.created.back().netId]);
}

TEST_F(WeaponsTest, ADisabledWeaponDoesNothing) {
    Projectiles({{"BULLET", kBullet}});
    Weapons({{"GUN.WPN", "ROUNDS: 9\nPROJECTILE: BULLET\nFFB: RECOIL\n"}});
    Firer(80);
    Make("GUN");
    EXPECT_STREQ(weapon->GetForceFeedbackEffect(), "RECOIL");
    weapon->SetEnabled(false);
    EXPECT_FALSE(FireFrom(80));
    EXPECT_EQ(weapon->GetRounds(), 9);
    weapon->SetEnabled(true);
    // No time has passed since the refused attempt, so an attempt on a disabled weapon does not
    // count against the rate.
    EXPECT_TRUE(FireFrom(80));
    void* answer = nullptr;
    EXPECT_EQ(weapon->QueryInterface(IID_Weapon, &answer), 1);
    EXPECT_EQ(weapons->QueryInterface(IID_WeaponFactory, &answer), 1);
    EXPECT_EQ(weapons->QueryInterface(IID_Weapon, &answer), 0);
}

TEST_F(WeaponsTest, DefaultDataSetArmsTheAircraftLoadouts) {
    ASSERT_TRUE(SaveWeaponData(mTemp.Path() / "Weapons", mTemp.Path() / "UnitMissile"));
    // Writes no files of its own; the factory works on those the data kit has just saved.
    Projectiles({});
    weapons = std::make_unique<cWeaponFactory>(&host, (mTemp.Path() / "Weapons").string().c_str());
    Firer(90);
    for (const char* name : {"GUN", "MG12", "BOMB250", "ROCKET", "TORPEDO", "FLAK"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(weapons->Find(name), nullptr);
        Make(name);
        clock_advance_ms(60000);
        ASSERT_TRUE(FireFrom(90));
        ASSERT_FALSE(world.created.empty());
        // Looking up an id the world does not hold gives null here, so this fails if the request
        // was noted but no round was made.
        EXPECT_NE(world.occupants[world.created.back().netId], nullptr);
    }
    cIOccupant* made = nullptr;
    ASSERT_TRUE(projectiles->Create(&made, "NETBULLET"));
    cOccupantData* tracer = made->GetOccupantData();
    // The type belongs to the factory, so tracer stays valid after the occupant is gone.
    made->Release();
    // An unknown name would have fallen back to BULLET, so this proves that the data set has a
    // NETBULLET of its own.
    EXPECT_STREQ(tracer->mTypeName, "NETBULLET");
    EXPECT_EQ(tracer->mCreateOnNetwork, 0);  // never announced to other machines
    const sVector* bullet = projectiles->MuzzleVelocity(projectiles->GetOccupantData("BULLET"));
    ASSERT_NE(bullet, nullptr);
    // 850 m/s in world units, 870400.
    EXPECT_EQ(bullet->z, 850 * 1024);
}
