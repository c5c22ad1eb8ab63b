/*
 * Lets an occupant run without the engine: its calls go to a host that answers from fields the
 * test sets and keeps the requests in lists the test reads. The host owns its networker and world,
 * but reaches the map, front end, sentences, game, effects and sounds through plain pointers that
 * are null until set. The fixture sets all of these but the sounds, then fixes the clock and the
 * random seed. An occupant runs Reset while it is constructed, so whatever Reset is to find on the
 * host must be set beforehand. Occupants made through the world are held by it and must be
 * released before the types and collaborators end.
 */
#pragma once
// What an occupant meets in play, for tests: a host with real files, the engine's own matrix
// maths and a settable terrain, recording shapes and sounds; and small collaborators (world,
// networker, map, front end, sentence builder, game) that keep what they are told. Types come
// from ".OCC" files the data kit writes into a temporary folder.
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <set>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Include/sGameOptions.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "Include/sMapInfo.h"
#include "Include/sShape_def.h"
#include "Include/sView_element.h"
#include "Include/sPilotRecord.h"
#include "Platform/Clock.h"
#include "Platform/Paths.h"
#include "Platform/Random.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/Table.h"
#include "Plugins/UnitCore/ProjectileIndex.h"
#include "Source/Graph/fixmath.h"
#include "tests/Plugins/UnitCore/UnitCoreFakes.h"
#include "Tools/DataKit/OccWriter.h"
#include "tests/support/RecordingOutsidePlugins.h"
#include "tests/support/TempDir.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// Searches do no geometry: they return what the test put in onSegment and near, and note where
// they were asked to look.
class cTestWorld : public cFakeWorld {
  public:
    cIOccupant* FindOccupant(uint32_t netId) override {
        auto found = occupants.find(netId);
        return found == occupants.end() ? nullptr : found->second;
    }
    // The radius and the skipped id are ignored, so the test must not set an occupant here that
    // the caller asked to leave out.
    cIOccupant* FindOnSegment(const sVector* from, const sVector* to, float radiusM,
                              uint32_t skipId) override {
        segments.push_back({*from, *to});
        return onSegment;
    }
    // The caller owns the returned array and gives it back through FreeOccupantListEx. The radius,
    // skipped id and maximum are not applied: near comes back whole.
    uint32_t* FindInRadiusEx(const sVector* centre, float radiusM, uint32_t* count, uint32_t skipId,
                             uint32_t maxCount) override {
        searched.push_back(*centre);
        // The count drops before it is tested. With 3, two searches return near, and the third and
        // later ones return nothing; at 0 it stays there, and a negative value is left alone.
        if (crowdedFor > 0) --crowdedFor;
        if (crowdedFor == 0) {
            *count = 0;
            return nullptr;
        }
        *count = uint32_t(near.size());
        if (near.empty()) return nullptr;
        ++listsOut;
        uint32_t* list = new uint32_t[near.size()];
        std::copy(near.begin(), near.end(), list);
        return list;
    }
    // Null is refused without touching the tally, so listsOut is 0 again once each array handed
    // out has come back.
    bool FreeOccupantListEx(uint32_t* list) override {
        if (!list) return false;
        --listsOut;
        delete[] list;
        return true;
    }
    void MarkId(uint32_t netId) override { marked.push_back(netId); }

    // Creation and removal as the registry does them: the world holds the reference that
    // creation gives, a removed occupant leaves the table at once and is let go on a later
    // pass (DetachOccupants, then Release). Occupants a test placed in the table itself are
    // never removed or released here.
    cIOccupant* CreateOccupant(uint32_t, const char* typeName, const sVector* position,
                               const sAspect* rotation, const sVector* velocity, const GUID* first,
                               const GUID*, uint32_t netId, uint32_t userId) override {
        // Noted before the checks below, so refused requests appear in the list too. The position,
        // rotation and velocity are read here and must not be null; the name and the first GUID
        // may be.
        created.push_back({typeName ? typeName : "", *position, *rotation, *velocity,
                           first ? *first : GUID{}, netId, userId});
        // An id already in the table is refused, so a creation never replaces an occupant and
        // loses the world's reference to it.
        if (!maker || !typeName || occupants.count(netId)) return nullptr;
        cIOccupant* made = maker(typeName, netId, userId);
        if (!made) return nullptr;
        made->SetPosition(position);
        made->SetRotation(rotation);
        made->SetVelocity(velocity);
        // The last seen place and rotation start equal to the real ones, so code that reads either
        // begins from the same pose.
        made->SetLastSeenPosition(position);
        made->SetLastSeenRotation(rotation);
        occupants[netId] = made;
        // This entry is what gives the world the right to remove and release the occupant later.
        held.insert(made);
        return made;
    }
    bool RemoveOccupant(uint32_t netId) override {
        // Noted even when the removal is then refused, so a test can see a repeated request.
        removals.push_back(netId);
        auto found = occupants.find(netId);
        if (found == occupants.end() || !held.count(found->second)) return false;
        // The pointer is copied out first, since erasing the entry ends the iterator. The erase
        // comes before RemoveElements, so a lookup made from there no longer finds the occupant.
        cIOccupant* gone = found->second;
        occupants.erase(found);
        gone->RemoveElements();
        // The states belong to cOccupant, not to the interface, so another kind of occupant goes
        // through without them.
        if (auto* o = dynamic_cast<cOccupant*>(gone)) o->mStates |= kOccDead | kOccOutOfPlay;
        graveyard.push_back(gone);
        return true;
    }
    // The deferred release of everything removed so far.
    void ReleaseRemoved() {
        std::vector<cIOccupant*> gone;
        // The list is taken whole before the walk, so an occupant removed during a detach or
        // release goes into the emptied list and does not disturb this loop.
        gone.swap(graveyard);
        for (cIOccupant* o : gone) {
            // Forgotten before the release, because a freed address may come back as a new
            // occupant.
            held.erase(o);
            o->DetachOccupants();
            o->Release();
        }
    }
    ~cTestWorld() override { ReleaseAll(); }
    // What the world still holds, as the end of a game lets it go.
    void ReleaseAll() {
        // Those already removed are no longer in the table, so the loop below would miss them.
        ReleaseRemoved();
        std::vector<cIOccupant*> rest;
        for (auto& [id, o] : occupants) {
            if (held.count(o)) rest.push_back(o);
        }
        // Emptied before any occupant is called, so none can look up another while they are being
        // let go. It also makes a second call harmless: the fixture calls this, and the world's
        // destructor does so again.
        occupants.clear();
        // All detach before the first release, so no occupant has to let go of one that is already
        // destroyed.
        for (cIOccupant* o : rest) o->DetachOccupants();
        for (cIOccupant* o : rest) o->Release();
    }

    // What one creation asked for, copied by value. The factory is the first GUID, zero when none
    // was given; the second is not kept.
    struct sCreated {
        std::string type;
        sVector position;
        sAspect rotation;
        sVector velocity;
        GUID factory;
        uint32_t netId, userId;
    };
    // While this is empty, each creation is noted and answered with null.
    std::function<cIOccupant*(const char* type, uint32_t netId, uint32_t userId)> maker;
    std::vector<sCreated> created;
    std::vector<uint32_t> removals;
    std::vector<cIOccupant*> graveyard;
    // Occupants the world made and has still to release. One that a test put in the table itself
    // is absent here, which is how removal and the final release know to leave it alone.
    std::set<cIOccupant*> held;
    std::map<uint32_t, cIOccupant*> occupants;
    cIOccupant* onSegment = nullptr;
    std::vector<std::pair<sVector, sVector>> segments;
    std::vector<uint32_t> near;
    int crowdedFor = -1;  // searches that still find `near`; below 0: every one
    std::vector<sVector> searched;
    std::vector<uint32_t> marked;
    int listsOut = 0;
};

// Holds the world by value, so every call gives the same one and it lives as long as the host.
class cTestWorldService : public cFakeWorldService {
  public:
    cIWorld* GetWorld() override { return &world; }
    cTestWorld world;
};

struct sTallySent {
    uint32_t player;
    int table;
    int column;
    int16_t value;
};

// Sends nothing: each message is kept and answered with 0. Creates and updates share one list, so
// their order can be checked, while removals have a list of their own.
class cTestNetworker : public cFakeNetworker {
  public:
    int32_t GetServerTime() override { return serverTimeMs; }
    // The bytes are copied, so the sender may reuse its buffer as soon as the call returns.
    int32_t SendRawData(uint32_t toPlayer, uint32_t length, const uint8_t* data, uint32_t value,
                        bool reply) override {
        raw.emplace_back(data, data + length);
        return 0;
    }
    int32_t TallyPlayerScore(uint32_t playerId, uint8_t table, uint8_t index,
                             int16_t increment) override {
        tallies.push_back({playerId, table, index, increment});
        return 0;
    }
    // The object records as they were handed over: a copy of the header each time.
    int32_t Create(uint32_t time, cNetObject* object) override { return Keep('C', time, object); }
    int32_t Update(uint32_t time, cNetObject* object, bool) override {
        return Keep('U', time, object);
    }
    int32_t Remove(uint32_t netId) override {
        removes.push_back(netId);
        return 0;
    }
    int32_t Collide(int32_t impact, uint32_t netId1, uint32_t owner1, uint32_t netId2,
                    uint32_t owner2, uint32_t count, const uint8_t* bytes, int32_t) override {
        // The string is built from the count and not up to a zero byte, so it holds exactly the
        // bytes that were sent.
        collisions.push_back({impact, netId1, owner1, netId2, owner2,
                              std::string(reinterpret_cast<const char*>(bytes), count)});
        return 0;
    }
    // Gives 5000 first, then 5001 and so on, well away from the small ids tests choose for their
    // own occupants.
    uint32_t GetNextObjectID() override { return nextId++; }

    struct sSent {
        char kind;
        uint32_t time;
        sNetObjectHeader header;
    };
    struct sCollide {
        int32_t impact;
        uint32_t id1, owner1, id2, owner2;
        std::string code;
    };
    std::vector<sSent> records;
    std::vector<uint32_t> removes;
    std::vector<sCollide> collisions;
    uint32_t nextId = 5000;
    int32_t serverTimeMs = 0;
    std::vector<std::vector<uint8_t>> raw;
    std::vector<sTallySent> tallies;

  private:
    int32_t Keep(char kind, uint32_t time, cNetObject* object) {
        sSent sent{kind, time, {}};
        // The header is taken by value at the moment of the call. Keeping the pointer would show
        // every record with the object's latest contents.
        sent.header = object->Header();
        records.push_back(sent);
        return 0;
    }
};

// The map information starts zeroed, which AddType relies on to tell a free entry from a used one.
class cTestMap : public cFakeMap {
  public:
    cTestMap() : info(new sMapInfo{}) {}
    sMapInfo* GetMapInfo() override { return info.get(); }
    int32_t GetTimeLeft() override { return timeLeftS; }
    // One kind for the whole map; the graphics tests use 2 for water.
    int32_t GetTileKind(int32_t x, int32_t z) override { return tileKind; }
    cIOccupantFactory* FindOccupantFactory(const char* name) override {
        auto found = name ? factories.find(name) : factories.end();
        return found == factories.end() ? nullptr : found->second;
    }
    // A group not seen before starts from 0, so the entry is the sum of all changes made under
    // that name.
    void AddToGroupCount(const char* name, int32_t delta) override { groups[name] += delta; }
    void UseAxisStart() override { starts.push_back("AXIS"); }
    void UseAlliedStart() override { starts.push_back("ALLIED"); }
    // Takes the first free entry. At most one byte less than the entry is copied, so its last byte
    // stays zero and a longer word is cut. When no entry is free, the word is dropped.
    void AddType(const char* word) {
        for (auto& entry : info->types) {
            if (!entry[0]) {
                std::strncpy(entry, word, sizeof entry - 1);
                return;
            }
        }
    }

    std::unique_ptr<sMapInfo> info;
    int32_t timeLeftS = -1;
    int32_t tileKind = 0;
    std::map<std::string, int32_t> groups;
    std::vector<std::string> starts;
    std::map<std::string, cIOccupantFactory*> factories;
};

class cTestFrontEnd : public cFakeFrontEnd {
  public:
    sGameOptions* GetGameOptions() override { return &options; }
    cIInputDevice* GetInputDevice() override { return device; }
    // The pointer leads to the stored record itself, so changes made through it last. It stays
    // good when other players are added, because a map does not move its entries.
    sPilotRecord* GetPlayer(int32_t playerId) override {
        auto found = players.find(uint32_t(playerId));
        return found == players.end() ? nullptr : &found->second.record;
    }
    // Only the array is new, and ReleasePlayers frees it; the records stay with the front end. The
    // players come in ascending order of id, and with none the answer is null and a count of 0.
    sPilotRecord** GetPlayers(int32_t* count) override {
        *count = int32_t(players.size());
        if (players.empty()) return nullptr;
        sPilotRecord** list = new sPilotRecord*[players.size()];
        int i = 0;
        for (auto& [id, buffer] : players) list[i++] = &buffer.record;
        return list;
    }
    void ReleasePlayers(sPilotRecord** list) override { delete[] list; }
    void ShowMessage(const std::u16string& text) override { shown.push_back(Narrow(text)); }
    void SendMessageToPlayer(const std::u16string& text, int32_t playerId) override {
        toPlayer.push_back(Narrow(text) + " -> " + std::to_string(playerId));
    }
    void SendMessageToAll(const std::u16string& text) override { toAll.push_back(Narrow(text)); }
    void SendAsciiMessageToAll(const char* text) override { toAll.push_back(text); }

    // An id that is already known gets its existing record rewritten, not a second one. The
    // returned reference lets the test fill in the rest.
    sPilotRecord& AddPlayer(uint32_t id, const char* name, uint32_t occupantNetId) {
        sPilotRecord& record = players[id].record;
        record.playerId = id;
        record.occupantNetId = occupantNetId;
        std::strncpy(record.name, name, sizeof record.name - 1);
        // The record is packed: its words are written in place, never through an int reference.
        for (int i = 0; i < kPilotOrderWords; ++i) record.acceptedOrders[i] = -1;
        return record;
    }
    // Keeps the low byte of each unit, which is enough for ASCII. Anything beyond loses
    // information: 0x20AC would become 0xAC.
    static std::string Narrow(const std::u16string& text) {
        return std::string(text.begin(), text.end());
    }

    sGameOptions options = kDefaultGameOptions;
    cIInputDevice* device = nullptr;
    std::map<uint32_t, sPilotRecordBuffer> players;
    std::vector<std::string> shown, toPlayer, toAll;
};

// Composes "<template>:<argument>,<argument>..." so tests read what a sentence was made of.
class cTestSentences : public cFakeSentenceBuilder {
  public:
    // There is one text and one handle, so beginning a sentence discards the previous one. Begin
    // must come before any part is added.
    bool Begin(int32_t templateId, int32_t* handle) override {
        text = std::to_string(templateId) + ":";
        *handle = 1;
        return true;
    }
    bool AddInt(int32_t, int32_t value) override { return Add(std::to_string(value)); }
    bool AddOccupant(int32_t, int32_t netId) override { return Add("occ" + std::to_string(netId)); }
    bool AddPlayerName(int32_t, int32_t playerId) override {
        return Add("player" + std::to_string(playerId));
    }
    bool AddDamagePart(int32_t, const char* code) override { return Add(code ? code : ""); }
    // The text is left in place, so composing twice gives the same sentence.
    bool ComposeToText(int32_t, std::u16string* out) override {
        *out = std::u16string(text.begin(), text.end());
        return true;
    }

  private:
    // A part that directly follows the colon gets no comma: template 12 with occupant 5 and player
    // 3 reads "12:occ5,player3". An empty first part leaves the colon last, so the next one has no
    // comma either. The last character is read unchecked, which is why Begin has to come first.
    bool Add(const std::string& part) {
        if (text.back() != ':') text += ",";
        text += part;
        return true;
    }
    std::string text;
};

// Point losses are kept as side and amount, such as "AXIS 5", in one list, so the order between
// the sides shows too.
class cTestGame : public cFakeGame {
  public:
    cIGameHelper* GetHelper() override { return helper; }
    bool AreMarkersOn() override { return markersOn; }
    int32_t ReduceAlliedPoints(int32_t amount) override {
        reduced.push_back("ALLIED " + std::to_string(amount));
        return 0;
    }
    int32_t ReduceAxisPoints(int32_t amount) override {
        reduced.push_back("AXIS " + std::to_string(amount));
        return 0;
    }
    cIGameHelper* helper = nullptr;
    bool markersOn = false;
    std::vector<std::string> reduced;
};

// Opaque engine handles as tests hand them out: distinct addresses, never looked into.
template <class T>
T* Handle(uintptr_t n) {
    // Different numbers give different addresses, 16 bytes apart, and 0 would give null. The
    // callers keep to separate ranges: folders from 1001, animations from 4000.
    return reinterpret_cast<T*>(n * 16);
}

// Answers from its public fields, so a test changes the surroundings by assigning to them between
// frames.
class cOccupantHost : public cWeaponHost {
  public:
    // The trigonometry tables and the matrix stack belong to the process, not to the host.
    // Resetting the stack keeps matrices left by an earlier test out of this one.
    cOccupantHost() {
        trig_setup();
        matrix_stack_reset();
    }

    // Matrices: the engine's own.
    sMatrix* MatrixFromAngles(sMatrix* m, const sAspect* a) override {
        return matrix_from_angles(m, a);
    }
    void MatrixRotateX(sMatrix* m, int32_t angle) override { matrix_rotate_x(m, angle); }
    void MatrixRotateAngles(sMatrix* m, const sAspect* a) override { matrix_rotate_angles(m, a); }
    bool MatrixToAngles(const sMatrix* m, sAspect* out) override {
        return matrix_to_angles(m, out) != 0;
    }
    sMatrix* MatrixIdentity(sMatrix* out) override {
        matrix_identity(out);
        return out;
    }
    void PushMatrix(const sMatrix* m) override { matrix_push(m); }
    void PopMatrix() override { matrix_pop(); }
    void RotateVector(const sVector* in, sVector* out) override { Turn(in, out, false); }
    void RotateVectorInverse(const sVector* in, sVector* out) override { Turn(in, out, true); }

    // The world around the occupant.
    int32_t GetTerrainHeight(int32_t x, int32_t z, uint32_t) override {
        return terrain ? terrain(x, z) : 0;
    }
    cIOccupant* GetPlayerOccupant() override { return player; }
    int32_t GetLocalUserId() override { return int32_t(localUserId); }
    cINetworker* GetNetworker() override { return &networker; }
    cIWorldService* GetWorldService() override { return &worlds; }
    cIMap* GetMap() override { return map; }
    cIFrontEnd* GetFrontEnd() override { return frontEnd; }
    cISentenceBuilder* GetPhraseBook() override { return sentences; }
    cIGame* GetGame() override { return game; }
    // A key is down for as long as its code is in the set; the test takes it out to let go.
    bool IsKeyDown(int32_t code) override { return keysDown.count(code) > 0; }
    cIOccupantFactory* FindOccupantFactory(const char* name) override {
        auto found = name ? namedFactories.find(name) : namedFactories.end();
        return found == namedFactories.end() ? nullptr : found->second;
    }
    cILocalUser* GetLocalUser() override { return localUser; }
    // Lends the vector's own storage: the caller must not free it, and adding a factory may move
    // it.
    cIOccupantFactory** GetOccupantFactories(int32_t* count) override {
        *count = int32_t(factories.size());
        return factories.empty() ? nullptr : factories.data();
    }
    int32_t QueryInterface(const GUID& id, void** out) override {
        // A service that is not set falls through to the base host, as does any other id.
        if (id == IID_EffectsService && effects) return Give(effects, out);
        if (id == IID_SoundService && sounds) return Give(sounds, out);
        return cWeaponHost::QueryInterface(id, out);
    }
    uint32_t GetFrameNumber() override { return frame; }
    void SetNearZ(int32_t depth) override { nearZ = depth; }

    // Files, shapes and elements: shape files exist when the test says so.
    FILE* FileOpen(const char* name, const char* mode) override {
        // A missing name or one that does not resolve gives an empty path, and the caller gets
        // null just as for a file that cannot be opened.
        std::filesystem::path path = name ? paths_resolve(name) : std::filesystem::path();
        return path.empty() ? nullptr : std::fopen(path.c_str(), mode);
    }
    int FileClose(FILE* stream) override { return stream ? std::fclose(stream) : 0; }
    // Succeeds for any name. The name is stored first, so the first folder gets number 1001; it
    // counts as open until CloseFolder is given the same handle.
    sFolder* OpenFolder(const char* name, sFolder*, int32_t) override {
        openedFolders.push_back(name ? name : "");
        sFolder* folder = Handle<sFolder>(1000 + openedFolders.size());
        foldersOpen.insert(folder);
        return folder;
    }
    void CloseFolder(sFolder* folder) override { foldersOpen.erase(folder); }
    // Shapes and elements are real records: the occupant reads a shape's radius and sets an
    // element's flags.
    sShape_def* LoadShape(sFolder*, const char* name, int32_t) override {
        // Noted before the check, so a test also sees attempts to load shapes that do not exist.
        shapeLoads.push_back(name ? name : "");
        if (!name || !shapeFiles.count(name)) return nullptr;
        // The shapes are in a deque because adding to its end leaves the earlier ones where they
        // are; occupants keep these pointers.
        sShape_def& shape = shapes.emplace_back();
        auto header = shapeHeaders.find(name);
        if (header != shapeHeaders.end()) {
            shape.part.radius = header->second.first;
            shape.part.shift = header->second.second;
        }
        return &shape;
    }
    // An element passed in is reused and returned, so placing a shape again each frame does not
    // pile up elements. The count still rises with every call.
    sView_element* PlaceShape(sShape_def*, const sVector*, const sMatrix*,
                              sView_element* current) override {
        ++placed;
        return current ? current : &elements.emplace_back();
    }
    // Goes on through PlaceShape, so an animated placement raises both counts; the still ones are
    // the difference between them.
    sView_element* PlaceAnimatedShape(sShape_def* s, const sVector* p, const sMatrix* m,
                                      sView_element* current) override {
        ++placedAnimated;
        return PlaceShape(s, p, m, current);
    }
    // The position is copied but the matrix is kept by address, so a test can check that the
    // caller's matrix is still valid and current after the call.
    int32_t MoveElement(sView_element*, const sVector* position, const sMatrix* m) override {
        moves.push_back(*position);
        moveMatrices.push_back(m);
        movedMatrix = m;  // the view keeps it, as the engine does
        return 1;
    }
    void RemoveElement(sView_element*) override { ++removed; }
    void SmoothElementNormals(sView_element*) override { ++smoothed; }
    // Each load its own handle, so a test can tell the shapes' frames apart.
    sAnim_node* LoadShapeAnimation(sFolder*, const char* name, sShape_def*) override {
        // The number grows with each load, even of the same file, so two occupants sharing a file
        // can be told apart by handle.
        sAnim_node* handle = Handle<sAnim_node>(4000 + animationNames.size());
        animationNames[handle] = name ? name : "";
        return handle;
    }
    int32_t GetAnimationLength(sAnim_node* animation) override {
        auto name = animationNames.find(animation);
        // The handle leads to a file name and the name to a length. If either is unknown, both
        // roads end at the same end marker and animationFrames is returned.
        auto length = name == animationNames.end() ? animationLengths.end()
                                                   : animationLengths.find(name->second);
        return length == animationLengths.end() ? animationFrames : length->second;
    }
    // Kept twice: frames holds the order of all calls, frameOf the latest frame of each animation.
    void SetAnimationTime(sAnim_node* animation, int32_t f) override {
        frames.push_back(f);
        frameOf[animation] = f;
    }

    // Plain sounds.
    void SetSoundFolder(sFolder*) override { soundFolders.push_back(openedFolders.back()); }
    // Any name gives handle 7 and null gives 0. The assignment also stores the result, so
    // waveLoads is the last handle and not a count.
    tSoundHandle LoadSound(const char* name) override { return waveLoads = name ? 7 : 0; }
    // Single sounds and loops take their numbers from one counter that is raised first. An
    // instance is therefore unique across both, and 0 is never given out.
    tSoundInstance PlaySoundAt(tSoundHandle, const sVector* relative, int32_t) override {
        plays.push_back(*relative);
        return ++lastInstance;
    }
    tSoundInstance PlayLoopAt(tSoundHandle, const sVector* relative) override {
        loops.push_back(*relative);
        return ++lastInstance;
    }
    void MoveSound(tSoundInstance, const sVector* relative, const sVector*,
                   const sVector*) override {
        soundMoves.push_back(*relative);
    }
    // One answer for all instances: a test sets the flag to false to make sounds appear finished.
    bool IsSoundPlaying(tSoundInstance) override { return instancePlaying; }
    void StopSound(tSoundInstance instance) override { stoppedInstances.push_back(instance); }

    // Height by x and z; while it is empty the ground is flat at 0.
    std::function<int32_t(int32_t, int32_t)> terrain;
    cIOccupant* player = nullptr;
    uint32_t localUserId = 1;
    cTestNetworker networker;
    cTestWorldService worlds;
    // A shorter name for the world inside worlds, so it has to be declared after it. As worlds is
    // destroyed after the lists declared below, occupants it still holds should be released before
    // the host ends.
    cTestWorld& world = worlds.world;
    cIMap* map = nullptr;
    cIFrontEnd* frontEnd = nullptr;
    cISentenceBuilder* sentences = nullptr;
    cIGame* game = nullptr;
    cIEffectsService* effects = nullptr;
    cISoundService* sounds = nullptr;
    std::set<int32_t> keysDown;
    std::vector<cIOccupantFactory*> factories;
    std::map<std::string, cIOccupantFactory*> namedFactories;
    cILocalUser* localUser = nullptr;
    uint32_t frame = 1;
    int32_t nearZ = 0;
    std::set<std::string> shapeFiles;
    std::map<std::string, std::pair<int32_t, int32_t>> shapeHeaders;  // stored radius, shift
    std::deque<sShape_def> shapes;
    std::deque<sView_element> elements;
    // The sound folder is noted as the newest entry of openedFolders and not by its handle, so a
    // folder must have been opened before SetSoundFolder is called.
    std::vector<std::string> openedFolders, shapeLoads, soundFolders;
    std::set<sFolder*> foldersOpen;  // opened and not closed yet
    int placed = 0, placedAnimated = 0, removed = 0, smoothed = 0;
    int32_t animationFrames = 1;
    std::vector<int32_t> frames;
    std::map<sAnim_node*, std::string> animationNames;  // by handle, the file loaded
    std::map<sAnim_node*, int32_t> frameOf;             // by handle, the last frame set
    std::map<std::string, int32_t> animationLengths;    // by file; others animationFrames
    std::vector<sVector> moves, plays, loops, soundMoves;
    std::vector<const sMatrix*> moveMatrices;  // the engine keeps them: they must outlive the call
    const sMatrix* movedMatrix = nullptr;
    tSoundHandle waveLoads = 0;
    tSoundInstance lastInstance = 0;
    bool instancePlaying = true;
    std::vector<tSoundInstance> stoppedInstances;

  private:
    // Found is answered with 1, not 0. No reference is counted, so the services remain the test's
    // to keep alive.
    static int32_t Give(void* object, void** out) {
        if (out) *out = object;
        return 1;
    }
    // As the engine's host: the top matrix turns a vector of any length.
    static void Turn(const sVector* in, sVector* out, bool inverse) {
        // The squares are taken in double because large coordinates would overflow 32 bits.
        double length =
            std::sqrt(double(in->x) * in->x + double(in->y) * in->y + double(in->z) * in->z);
        // A zero vector has no direction and would divide by zero below, so it is passed through
        // unturned.
        if (length < 0.00001) {
            *out = *in;
            return;
        }
        // The matrix routines get the vector at length 4096 and the result is scaled back. For (0,
        // 0, 8192) the scale is 0.5: the matrix turns (0, 0, 4096), and dividing by 0.5 restores
        // the length of 8192. Rounding on the way back limits the loss from the cut to whole
        // numbers before it.
        double scale = 4096.0 / length;
        sVector unit{int32_t(in->x * scale), int32_t(in->y * scale), int32_t(in->z * scale)};
        sVector turned{};
        if (inverse) {
            matrix_top_tmul_vector(&unit, &turned);
        } else {
            matrix_top_mul_vector(&unit, &turned);
        }
        *out = {int32_t(std::lround(turned.x / scale)), int32_t(std::lround(turned.y / scale)),
                int32_t(std::lround(turned.z / scale))};
    }
};

// The occupant as a plug-in's class makes it: host and type stored, then Reset.
class cTestOccupant : public cOccupant {
  public:
    // The ids are set after Reset, so the test's values stand whatever Reset does with them. User
    // 1 matches the host's local user, so a test passes 2 for another machine's occupant. The
    // occupant is not entered in the world; a test that needs it found there adds it itself.
    cTestOccupant(cISimHost* host, cOccupantData* type, uint32_t netId = 0, uint32_t userId = 1) {
        mHost = host;
        mData = type;
        Reset();
        mNetID = netId;
        mUserID = userId;
        mParentID = netId;
    }
    // These two only count their calls, so a test sees that the occupant asked without the
    // consequences following.
    void RestartAboutOtherPlayer() override { ++restarts; }
    void CheckNoseOver() override { ++noseOvers; }
    int restarts = 0;
    int noseOvers = 0;
};

// An occupant that counts its own end, so a test sees every object released exactly once.
class cCountedOccupant : public cTestOccupant {
  public:
    cCountedOccupant(cISimHost* host, cOccupantData* type, uint32_t netId, uint32_t userId,
                     std::map<uint32_t, int>* ended)
        : cTestOccupant(host, type, netId, userId), mEnded(ended) {}
    // The count goes under the id the occupant has at its end, so 1 means released once and a
    // missing entry means still alive. The map must outlive the occupant; null turns counting off.
    ~cCountedOccupant() override {
        if (mEnded) ++(*mEnded)[mNetID];
    }
    std::map<uint32_t, int>* mEnded;
};

// Each test gets a host, its collaborators and types written by the data kit.
class OccupantTest : public TempDirTest {
  protected:
    // The sounds, the player and the local user stay null, so a test that needs them sets them.
    // The clock stands at 1000 s until the test moves it, and the fixed seed makes random choices
    // repeat.
    OccupantTest() {
        host.map = &map;
        host.frontEnd = &frontEnd;
        host.sentences = &sentences;
        host.game = &game;
        host.effects = &effects;
        game.helper = &helper;
        clock_set_manual_ms(1000000);
        random_srand(1);
    }
    ~OccupantTest() override {
        host.world.ReleaseAll();  // while the types and collaborators still stand
        // The clock and the projectile index are shared by the whole process, so they are put back
        // for the next test.
        clock_use_real();
        ProjectileIndexClear();
    }

    // The type "<name>" of its own folder (and family), read from the writer's lines.
    cOccupantData* MakeType(const std::string& name, const cOccWriter& lines,
                            const char* family = "BUILDING") {
        // TARGET is written to TARGET/TARGET.OCC under the temporary folder. Using a name twice in
        // a test writes the file again, and the first factory stays in the list beside the new
        // one.
        std::filesystem::path folder = mTemp.Path() / name;
        lines.Save(folder / (name + ".OCC"));
        factories.push_back(std::make_unique<cTestFactory>(&host, folder.string(), family));
        cOccupantData* type = factories.back()->GetOccupantData(name.c_str());
        // The type comes from its factory before its file is read. Null is passed on when the
        // factory does not know the name, so a test can check for it.
        if (type) type->ReadResource();
        return type;
    }

  public:
    // A projectile type in the host's "PROJECTILE" factory, which the index reads.
    cOccupantData* MakeProjectile(const std::string& name, const cOccWriter& lines) {
        // MakeType alone does not show the factory to the host. Adding it here is what lets a
        // search through the host's factories reach the projectile.
        cOccupantData* type = MakeType(name, lines, "PROJECTILE");
        host.factories.push_back(factories.back().get());
        return type;
    }

    // The world makes counted occupants of the types the test registered by name.
    void CreateThroughWorld() {
        host.world.maker = [this](const char* type, uint32_t netId,
                                  uint32_t userId) -> cIOccupant* {
            // The name is looked up when an occupant is created, so types may still be registered
            // after this call. An unknown name gives null, and the world then refuses the
            // creation.
            auto found = worldTypes.find(type);
            if (found == worldTypes.end()) return nullptr;
            return new cCountedOccupant(&host, found->second, netId, userId, &ended);
        };
    }
    // Needs CreateThroughWorld first. Null comes back when there is no maker, the type is not
    // registered or the id is taken; otherwise the world holds the occupant, and the test must not
    // delete it.
    cOccupant* Create(const char* type, uint32_t netId, const sVector& at = {0, 0, 0},
                      uint32_t userId = 1) {
        sAspect level{0, 0, 0};
        sVector still{0, 0, 0};
        GUID none{};
        return dynamic_cast<cOccupant*>(
            host.world.CreateOccupant(0, type, &at, &level, &still, &none, &none, netId, userId));
    }

    // Members end in reverse order: the factories first and the host last. Occupants still in the
    // world would then outlive their types and the ended map, which is why the destructor releases
    // them before any member goes.
    cOccupantHost host;
    std::map<std::string, cOccupantData*> worldTypes;
    // Ends by net id, filled by the counted occupants; read it after the world has released them.
    std::map<uint32_t, int> ended;
    cTestMap map;
    cTestFrontEnd frontEnd;
    cTestSentences sentences;
    cTestGame game;
    cRecordingGameHelper helper;
    cRecordingEffects effects;
    std::vector<std::unique_ptr<cTestFactory>> factories;
};

#pragma GCC diagnostic pop
