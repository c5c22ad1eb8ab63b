// The spawn choice of network games: the session host decides which occupant a (re)entering
// player gets; another machine asks the session host and waits for the answer.
#include <cstring>

#include "Include/cINetworker.h"
#include "Include/cIOccupant.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/sByteReader.h"
#include "Include/sMapInfo.h"
#include "Plugins/TheatreStock/Map.h"
#include "Plugins/TheatreStock/MapMessages.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

constexpr char kFallbackFactory[] = "AIRCRAFT";
constexpr char kNeverByFactory[] = "AVENGER";
constexpr char kAircraftOnly[] = "RESPAWNAIRCRAFTONLY";
constexpr char kGunnerWord[] = "GUNNER";

// A null buffer or a capacity of 0 means the caller does not want this text, and it is skipped.
void PutAnswer(char* out, uint16_t capacity, const char* text) {
    if (out && capacity > 0) DataCopyText(out, capacity, text);
}

void AnswerNothing(char* factoryType, uint16_t factoryCapacity, char* occupantType,
                   uint16_t occupantCapacity) {
    PutAnswer(factoryType, factoryCapacity, kSpawnNothing);
    PutAnswer(occupantType, occupantCapacity, kSpawnNothing);
}

// The comparison is case-sensitive and stops at the field size, so an entry that fills its field
// without a terminator still matches.
bool HasType(const sMapInfo& record, const char* word) {
    const int32_t count = record.typeCount;
    for (int32_t i = 0; i < count && i < kMapListEntries; ++i) {
        if (std::strncmp(record.types[i], word, kMapShortTextBytes) == 0) return true;
    }
    return false;
}

// A pick from the selectable types: a name the record lists and that has some left.
bool Grant(sMapInfo* record, int32_t index, char* occupantType, uint16_t occupantCapacity) {
    // Each grant uses up one of the entry's remaining count, which SetUpWorld refills from the
    // initial one: an entry with 2 left is granted twice and then refused. Only the occupant type
    // is written, so the factory name already in the caller's buffer stands as the other half of
    // the answer.
    if (record->occupantSelectRemaining[index] <= 0) return false;
    char name[kMapShortTextBytes + 1] = {};
    std::memcpy(name, record->occupantSelectNames[index], kMapShortTextBytes);
    PutAnswer(occupantType, occupantCapacity, name);
    record->occupantSelectRemaining[index] = record->occupantSelectRemaining[index] - 1;
    return true;
}

}  // namespace

// The two buffers work both ways: they bring in the wanted factory and type, and carry the answer
// out over them. The capacities are only read, never updated.
void cMap::ChooseSpawn(const char* side, char* factoryType, uint16_t* factoryCapacity,
                       char* occupantType, uint16_t* occupantCapacity) {
    // Every answer is written within the capacity the caller gave, on either path.
    const uint16_t factoryRoom = factoryCapacity ? *factoryCapacity : 0;
    // A missing capacity counts as 0, which makes the later steps neither read nor write that
    // buffer.
    const uint16_t occupantRoom = occupantCapacity ? *occupantCapacity : 0;
    if (!side) side = "";
    if (mHost && mHost->IsSessionHost())
        ChooseSpawnHere(side, factoryType, factoryRoom, occupantType, occupantRoom);
    else
        ChooseSpawnRemote(side, factoryType, factoryRoom, occupantType, occupantRoom);
}

// Tries the selectable types first, by wanted name and then by side, and only then takes over a
// computer-run occupant. ChooseSpawn calls this only with a host present, so mHost is used below
// without a check.
void cMap::ChooseSpawnHere(const char* side, char* factoryType, uint16_t factoryCapacity,
                           char* occupantType, uint16_t occupantCapacity) {
    // Copied because the answers overwrite these buffers while the wanted names are still needed
    // for comparing.
    std::string wantedFactory = factoryType && factoryCapacity ? factoryType : "";
    const std::string wantedType = occupantType && occupantCapacity ? occupantType : "";
    cIOccupantFactory* factory = FindOccupantFactory(wantedFactory.c_str());
    if (!factory) {
        factory = FindOccupantFactory(kFallbackFactory);
        // Written at once, since a grant further down fills in only the occupant type and would
        // otherwise leave the unknown factory name in the answer.
        PutAnswer(factoryType, factoryCapacity, kFallbackFactory);
        wantedFactory = kFallbackFactory;
    }
    if (!factory || !mRecord) {
        AnswerNothing(factoryType, factoryCapacity, occupantType, occupantCapacity);
        return;
    }
    sMapInfo* record = mRecord;
    const int32_t selects = record->occupantSelectCount;
    // A listed name with none left does not end the search, so a second entry of the same name can
    // still be granted.
    for (int32_t i = 0; i < selects && i < kMapListEntries; ++i) {
        char name[kMapShortTextBytes + 1] = {};
        std::memcpy(name, record->occupantSelectNames[i], kMapShortTextBytes);
        if (nocase_equal(name, wantedType.c_str()) &&
            Grant(record, i, occupantType, occupantCapacity))
            return;
    }
    // The wanted type is not to be had, so the first entry in list order that this factory knows
    // and that fits the side is given instead.
    for (int32_t i = 0; i < selects && i < kMapListEntries; ++i) {
        char name[kMapShortTextBytes + 1] = {};
        std::memcpy(name, record->occupantSelectNames[i], kMapShortTextBytes);
        cOccupantData* data = factory->GetOccupantData(name);
        // Grant must stay last in this condition, because it already spends one of the entry's
        // count.
        if (data && data->IsType(side) && Grant(record, i, occupantType, occupantCapacity)) return;
    }

    // Take over one of this machine's own computer-run occupants of the side.
    cIWorldService* service = mHost->GetWorldService();
    cIWorld* world = service ? service->GetWorld() : nullptr;
    uint32_t count = 0;
    uint32_t* ids = world ? world->GetAllOccupants(&count) : nullptr;
    const uint32_t localUser = uint32_t(mHost->GetLocalUserId());
    cIOccupant* player = mHost->GetPlayerOccupant();
    std::vector<cIOccupant*> candidates;
    for (uint32_t i = 0; ids && i < count; ++i) {
        cIOccupant* occupant = world->FindOccupant(ids[i]);
        // The local player's own occupant and those belonging to other users are left out.
        if (!occupant || occupant == player || occupant->GetUserID() != localUser) continue;
        cOccupantData* data = occupant->GetOccupantData();
        // Only occupants with data become candidates, which is why the loops below use
        // GetOccupantData() without testing it.
        if (data && data->IsType(side)) candidates.push_back(occupant);
    }
    // Three passes in falling order of preference: the wanted type by name, then a type from the
    // wanted factory, then a gunner. Each later pass runs only while nothing has been taken.
    cIOccupant* taken = nullptr;
    for (cIOccupant* occupant : candidates) {
        if (nocase_equal(occupant->GetOccupantData()->mTypeName, wantedType.c_str())) {
            taken = occupant;
            break;
        }
    }
    for (size_t i = 0; !taken && i < candidates.size(); ++i) {
        cIOccupantFactory* own = candidates[i]->GetFactory();
        const char* ownName = own ? own->GetName() : nullptr;
        // This type is passed over only when the factory is all that matches; the pass by type
        // name above and the gunner pass below can still take it.
        if (ownName && nocase_equal(ownName, wantedFactory.c_str()) &&
            !nocase_equal(candidates[i]->GetOccupantData()->mTypeName, kNeverByFactory))
            taken = candidates[i];
    }
    // A map that lists the aircraft-only word among its types turns the gunner pass off.
    if (!taken && !HasType(*record, kAircraftOnly)) {
        for (size_t i = 0; !taken && i < candidates.size(); ++i) {
            if (candidates[i]->GetOccupantData()->IsType(kGunnerWord)) taken = candidates[i];
        }
    }
    // Freed before the two ways out below, so both are covered; the candidates are occupant
    // pointers and do not need the id list any more.
    if (ids) world->FreeOccupantList(ids);
    if (!taken) {
        AnswerNothing(factoryType, factoryCapacity, occupantType, occupantCapacity);
        return;
    }
    cIOccupantFactory* own = taken->GetFactory();
    // The factory text of a take-over also carries the occupant's network id, which
    // ReceiveMapMessage reads back to hand the occupant to the asker.
    const std::string text = SpawnAnswerTakeOverText(taken->GetNetID(), own ? own->GetName() : "");
    PutAnswer(factoryType, factoryCapacity, text.c_str());
    PutAnswer(occupantType, occupantCapacity, taken->GetOccupantData()->mTypeName);
}

// Asks the session host with the names in the buffers and overwrites them with its answer. Any
// failure on the way gives the same "nothing" answer as a host that found no occupant.
void cMap::ChooseSpawnRemote(const char* side, char* factoryType, uint16_t factoryCapacity,
                             char* occupantType, uint16_t occupantCapacity) {
    cINetworker* networker = mHost ? mHost->GetNetworker() : nullptr;
    if (!networker) {
        AnswerNothing(factoryType, factoryCapacity, occupantType, occupantCapacity);
        return;
    }
    sSpawnRequest request;
    request.code = kMapRequestSpawn;
    request.askerId = uint32_t(mHost->GetLocalUserId());
    // The host sends its answer back under this same id, which ties the reply to the question.
    request.requestId = networker->GetNextObjectID();
    request.side = side;
    request.factoryType = factoryType && factoryCapacity ? factoryType : "";
    request.occupantType = occupantType && occupantCapacity ? occupantType : "";
    const std::vector<uint8_t> message = MapBuildSpawnRequest(request);
    const uint32_t hostPlayer = networker->GetHostPlayerID();
    uint8_t reply[kMapReplyBytes] = {};
    // Goes in as the room in the reply buffer and is read afterwards as the length of the reply.
    uint32_t replyLength = sizeof reply;
    // The order matters: a request too long to build is never sent, and the reply length is held
    // against the buffer before the parser reads that many bytes.
    if (message.empty() ||
        !networker->RequestRawData(hostPlayer, message.data(), uint32_t(message.size()),
                                   request.requestId, reply, &replyLength) ||
        replyLength > sizeof reply ||
        !MapParseSpawnAnswer(reply, replyLength, factoryType, factoryCapacity, occupantType,
                             occupantCapacity)) {
        AnswerNothing(factoryType, factoryCapacity, occupantType, occupantCapacity);
    }
}

// Expects the reader just past the kind word. An incomplete message or another code is dropped
// without an answer, and the result is 0 on every path.
int32_t cMap::ReceiveMapMessage(sByteReader* reader) {
    if (!reader) return 0;
    sSpawnRequest request;
    if (!MapParseSpawnRequest(reader, &request) || request.code != kMapRequestSpawn) return 0;
    // The parser keeps at most 63 characters of a type name, so with the terminator each fits its
    // 64-byte buffer.
    char factoryType[kSpawnTextCapacity] = {};
    char occupantType[kSpawnTextCapacity] = {};
    DataCopyText(factoryType, request.factoryType.c_str());
    DataCopyText(occupantType, request.occupantType.c_str());
    uint16_t factoryCapacity = kSpawnTextCapacity;
    uint16_t occupantCapacity = kSpawnTextCapacity;
    ChooseSpawn(request.side.c_str(), factoryType, &factoryCapacity, occupantType,
                &occupantCapacity);
    const std::vector<uint8_t> answer = MapBuildSpawnAnswer(factoryType, occupantType);
    cINetworker* networker = mHost ? mHost->GetNetworker() : nullptr;
    if (!networker) return 0;
    uint32_t netId = 0;
    // Only an answer that names an occupant to take over yields an id here. Its ownership is
    // transferred before the answer is sent.
    if (SpawnAnswerTakeOverId(factoryType, &netId))
        networker->TransferOwnershipTo(request.askerId, 1, &netId, 0, nullptr);
    networker->SendRawData(request.askerId, uint32_t(answer.size()), answer.data(),
                           request.requestId, true);
    return 0;
}

int32_t cMap::ReceiveMapMessageFrom(uint32_t fromPlayer, sByteReader* reader) {
    if (!reader) return 0;
    // The asker named inside the message must be the player the transport heard it from:
    // otherwise one player could have another's occupant handed over.
    sByteReader peek = *reader;
    // The check parses a copy of the reader, so the original still stands at the first field when
    // ReceiveMapMessage parses the message again.
    sSpawnRequest request;
    if (!MapParseSpawnRequest(&peek, &request) || request.askerId != fromPlayer) return 0;
    return ReceiveMapMessage(reader);
}
