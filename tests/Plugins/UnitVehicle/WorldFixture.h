/*
 * Lets a plug-in's occupants run against fakes whose answers a test sets and whose calls it can
 * read back. The fixture's constructor hangs the fakes on the host, fixes the clock and the random
 * seed and points the game root at the temporary folder, so that runs repeat. Place puts an
 * occupant both into the world's map, where the code under test finds it, and into the list of
 * occupants to release. Drop takes it out of both, and the destructor releases what is left.
 */
#pragma once
// What the occupant plug-ins' tests share: a host with a settable networker and "player sound
// off" flag, a world whose radius queries hand out every occupant it holds, a front end with a
// settable input table that records what it sends, a game helper that keeps its view angles, a
// local user, and type files written by the data kit into a temporary folder that is also the
// game's root.
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Paths.h"
#include "Plugins/UnitCore/UnknownNames.h"
#include "Tools/DataKit/MisWriter.h"
#include "tests/Plugins/UnitCore/OccupantHost.h"

class cRadiusWorld : public cTestWorld {
  public:
    // The centre is ignored and the radius is just noted in radii, so distance filters nothing: a
    // test checks which radius was asked for, not who falls inside it. The list belongs to the
    // caller until it goes back through FreeOccupantList; listsOut rises here and falls there, so
    // a list that is kept shows up as a difference.
    uint32_t* FindInRadius(uint32_t* count, const sVector*, float radiusM) override {
        radii.push_back(radiusM);
        *count = uint32_t(occupants.size());
        // The spare element is left unset, so a reader must stop at count.
        auto* list = new uint32_t[occupants.size() + 1];
        uint32_t n = 0;
        for (const auto& [id, o] : occupants) list[n++] = id;
        ++listsOut;
        return list;
    }
    bool FreeOccupantList(uint32_t* list) override {
        if (!list) return false;
        --listsOut;
        delete[] list;
        return true;
    }
    // Goes through the radius query, so a call here also adds a 0.0 to radii and one to listsOut.
    uint32_t* GetAllOccupants(uint32_t* count) override {
        return FindInRadius(count, nullptr, 0.0f);
    }
    std::vector<float> radii;
};

class cRadiusWorldService : public cFakeWorldService {
  public:
    cIWorld* GetWorld() override { return &world; }
    cRadiusWorld world;
};

class cStackCountingNetworker : public cTestNetworker {
  public:
    int32_t ObjectStackPop(uint32_t, uint32_t) override {
        ++pops;
        return 0;
    }
    int32_t ObjectStackXFer(uint32_t, uint32_t, const uint8_t*) override {
        ++xfers;
        return 0;
    }
    int pops = 0, xfers = 0;
};

class cGroundHost : public cOccupantHost {
  public:
    cIWorldService* GetWorldService() override { return &radiusWorlds; }
    cINetworker* GetNetworker() override { return net; }
    bool GetPlayerSoundOff() override { return soundOff; }
    void SetPlayerSoundOff(bool) override {}
    float GetFrameSeconds() override { return frameS; }
    int32_t VectorToAngles(const sVector*, sAspect* out) override {
        *out = {0, vectorHeading, 0};
        return 0;
    }
    int32_t vectorHeading = 0;
    int32_t GetScreenWidth() override { return screenWidth; }
    int32_t GetScreenHeight() override { return screenHeight; }
    // Text and colour are pushed together, so the same index in texts and colours means the same
    // call; "FUEL" at 10, 20 is kept as "FUEL 10 20".
    void DrawText(const char* text, int32_t x, int32_t y, sColour colour) override {
        texts.push_back(std::string(text) + " " + std::to_string(x) + " " + std::to_string(y));
        colours.push_back(colour);
    }
    int32_t screenWidth = 640, screenHeight = 480;
    std::vector<std::string> texts;
    std::vector<sColour> colours;
    cRadiusWorldService radiusWorlds;
    cRadiusWorld& ground = radiusWorlds.world;
    cStackCountingNetworker stackNet;
    // GetNetworker hands out this pointer, so a test can put another networker in its place and
    // leave stackNet alone.
    cINetworker* net = &stackNet;
    bool soundOff = false;
    float frameS = 0.1f;
};

class cInputFrontEnd : public cTestFrontEnd {
  public:
    // The sides are kept as suffixes: "HI" to both becomes "HI 0 1", to side 1 alone "HI 1", and
    // to neither plain "HI".
    void SendMessageToSides(const std::u16string& text, bool side0, bool side1) override {
        toSides.push_back(Narrow(text) + (side0 ? " 0" : "") + (side1 ? " 1" : ""));
    }
    std::vector<std::string> toSides;
    cInputFrontEnd() { inputs.assign(128, 0.0f); }
    // The caller gets a pointer into the vector itself, so resizing inputs can leave an earlier
    // pointer dangling.
    void GetInputValues(int32_t* count, float** values) override {
        *count = int32_t(inputs.size());
        *values = inputs.data();
    }
    std::vector<float> inputs;
};

class cViewHelper : public cRecordingGameHelper {
  public:
    sAspect GetViewAngles() override { return view; }
    void SetViewAngles(const sAspect* angles) override { view = *angles; }
    sAspect view = {0, 0, 0};
};

class cGroundUser : public cFakeLocalUser {
  public:
    void HandOverOccupant(cIOccupant* occupant) override { handedOver.push_back(occupant); }
    uint32_t GetPlayerId() override { return playerId; }
    std::vector<cIOccupant*> handedOver;
    uint32_t playerId = 4;
};

class OccupantWorldTest : public TempDirTest {
  protected:
    OccupantWorldTest() {
        host.map = &map;
        host.frontEnd = &frontEnd;
        host.sentences = &sentences;
        host.game = &game;
        host.effects = &effects;
        host.localUser = &user;
        game.helper = &helper;
        clock_set_manual_ms(1000000);
        random_srand(1);
        paths_set_root(mTemp.Path());
        LogUnknownNamesReset();
    }
    ~OccupantWorldTest() override {
        // The player is usually one of the occupants in made, so the host lets go of it before
        // they are released.
        host.player = nullptr;
        for (cIOccupant* o : made) o->Release();
        made.clear();
        clock_use_real();
    }

    void WriteType(const std::string& folder, const std::string& name, const cOccWriter& lines) {
        lines.Save(mTemp.Path() / folder / (name + ".OCC"));
    }
    void WriteMission(const std::string& path, const cMissionWriter& script) {
        script.Save(mTemp.Path() / path);
    }
    // Files the occupant under the id in the world, owned by this machine, at the place.
    template <class T>
    T* Place(cIOccupant* occupant, uint32_t netId, sVector at = {0, 0, 0}) {
        // A null from a failed creation passes straight through, so a test can assert on the
        // result of Place.
        if (!occupant) return nullptr;
        made.push_back(occupant);
        auto* base = dynamic_cast<cOccupant*>(occupant);
        base->mNetID = netId;
        base->mUserID = base->mLocalUserID = host.localUserId;
        base->mCreated = true;
        base->mPosition = base->mLastSeenPosition = at;
        // An id already in use is overwritten in the map, but its former occupant stays in made
        // and is still released at the end.
        host.ground.occupants[netId] = occupant;
        // Null when the occupant is not a T; it is in the world and in made all the same.
        return dynamic_cast<T*>(occupant);
    }
    // Takes the occupant out of the world and lets it go now.
    void Drop(cIOccupant* occupant) {
        // The id is read while the occupant is still alive, and Release comes last. The occupant
        // must have come from Place, because erasing a made entry that was not found is undefined.
        host.ground.occupants.erase(occupant->GetNetID());
        made.erase(std::find(made.begin(), made.end(), occupant));
        if (host.player == occupant) host.player = nullptr;
        occupant->Release();
    }

    cGroundHost host;
    cTestMap map;
    cInputFrontEnd frontEnd;
    cTestSentences sentences;
    cTestGame game;
    cViewHelper helper;
    cRecordingEffects effects;
    cGroundUser user;
    std::vector<cIOccupant*> made;
};
