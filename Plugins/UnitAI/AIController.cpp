/*
 * Keeps a unit's stack of commands, runs the ones shared by every controller and mirrors changes
 * to the network. Pushes and pops work at the list's front and report themselves one by one;
 * mission scripts and saved images are appended at the back, and LoadMissionFile then sends the
 * whole stack as one image. mNewCommand links stack and handlers: a push or pop sets it, and the
 * handler of the top command clears it when it starts. Entries and their blocks belong to the
 * stack until PopCommand frees them.
 */
#include "Plugins/UnitAI/AIController.h"

#include <algorithm>
#include <cstring>

#include "Include/cIAircraftOccupant.h"
#include "Include/sByteReader.h"
#include "Include/sByteWriter.h"
#include "Include/cINetworker.h"
#include "Include/cISimHost.h"
#include "Include/cISoundService.h"
#include "Include/cIWorld.h"
#include "Platform/Paths.h"
#include "Plugins/UnitAI/CommandRows.h"
#include "Plugins/UnitAI/ControllerKit.h"
#include "Plugins/UnitAI/MissionFile.h"

namespace {

// Writes length, not the size of the padded buffer, so a record takes exactly kAIRecordHeaderBytes
// + length, the size PushCommand and SaveCommands allocate and PopCommand reports.
void PutRecord(sByteWriter* out, const sAICommand& entry) {
    out->I32(entry.code);
    out->U32(entry.length);
    out->Bytes(entry.args, entry.length);
}

// Mission and sound names may have come from another machine (in a command, or in an occupant's
// record): only plain relative names, which stay inside the folder they are resolved in.
bool AcceptableName(const char* name) {
    return name[0] != '\0' && paths_confined(name);
}

}  // namespace

cAIController::cAIController(eAIFamily family, const sAIControllerLinks& links)
    : mOccupant(links.occupant),
      mHost(links.host),
      mWorld(links.world),
      mFamily(family),
      mRemovalAnnounced(links.removalAnnounced) {}

cAIController::~cAIController() {
    // The list frees only its nodes, so the entries must be popped before Destroy. The pops still
    // report through mOccupant and mHost, which therefore have to outlive the controller.
    PopAll();
    mCommands.Destroy();
}

int32_t cAIController::GetCommandCode() {
    const sAICommand* top = mCommands.GotoFirst();
    return top ? top->code : -1;
}

uint8_t* cAIController::GetCommandArgs() {
    const sAICommand* top = mCommands.GotoFirst();
    return top ? top->args : nullptr;
}

sAICommand* cAIController::MakeEntry(int32_t code, const void* block, uint32_t length) {
    auto* entry = new sAICommand{code, length, nullptr};
    if (length > 0) {
        entry->args = new uint8_t[length]();
        if (block) std::memcpy(entry->args, block, length);
    }
    PadBlock(entry);
    return entry;
}

// Grows the buffer but leaves length as given: a 4-byte block for a 12-byte row gets 12 bytes, the
// last 8 zero, and keeps length 4. A second call copies again, keeping only the first length
// bytes.
void cAIController::PadBlock(sAICommand* entry) {
    const sAICommandDef* row = FindAICommandByCode(mFamily, entry->code);
    const uint32_t rowLength = row ? uint32_t(AIBlockLength(row->format)) : 0;
    if (entry->args && entry->length >= rowLength) return;
    if (!entry->args && entry->length == 0 && rowLength == 0) return;
    const uint32_t size = std::max(rowLength, entry->length);
    auto* padded = new uint8_t[size]();
    if (entry->args) std::memcpy(padded, entry->args, entry->length);
    delete[] entry->args;
    entry->args = padded;
}

void cAIController::PushCommand(sAICommand* entry) {
    if (!entry) return;
    PadBlock(entry);
    // InsertBefore works at the cursor, which an earlier walk may have left elsewhere; only from
    // the first node does the entry become the top.
    mCommands.GotoFirst();
    mCommands.InsertBefore(entry);
    mNewCommand = 1;
    if (!mOccupant || !mHost) return;
    cINetworker* networker = mHost->GetNetworker();
    if (!networker) return;
    const uint32_t size = kAIRecordHeaderBytes + entry->length;
    auto* record = new uint8_t[size];
    sByteWriter out(record, size);
    PutRecord(&out, *entry);
    networker->ObjectStackPush(mOccupant->GetNetID(), size, record);
    delete[] record;
}

void cAIController::PushCommand(int32_t code, const void* block, uint32_t length) {
    PushCommand(MakeEntry(code, block, length));
}

// Every pop is reported, an empty block's too: the server's image holds those records as well,
// and would otherwise keep them for ever.
void cAIController::PopCommand() {
    sAICommand* top = mCommands.GotoFirst();
    if (!top) return;
    const bool removed = mRemovalAnnounced && *mRemovalAnnounced;
    if (mOccupant && mHost && !removed) {
        if (cINetworker* networker = mHost->GetNetworker())
            networker->ObjectStackPop(mOccupant->GetNetID(), kAIRecordHeaderBytes + top->length);
    }
    // GotoFirst left the cursor on the top. RemoveCurrent frees the node alone, so block and entry
    // are deleted here, after the report has read the length.
    mCommands.RemoveCurrent();
    delete[] top->args;
    delete top;
    mNewCommand = 1;
}

void cAIController::PopAll() {
    while (!mCommands.IsEmpty()) PopCommand();
}

// Adds at the bottom without setting mNewCommand or reporting; a caller that wants the network to
// know sends the image itself, as LoadMissionFile does.
void cAIController::Append(sAICommand* entry) {
    mCommands.GotoLast();
    mCommands.InsertAfter(entry);
}

void cAIController::AppendParsed(int32_t code, const uint8_t* block, int32_t length,
                                 void* context) {
    auto* parsing = static_cast<sParsing*>(context);
    parsing->self->Append(parsing->self->MakeEntry(code, block, uint32_t(std::max(length, 0))));
    ++parsing->commands;
}

void cAIController::LoadMissionFile(const char* path) {
    if (!path || !AcceptableName(path)) return;
    sParsing parsing{this, 0};
    std::string why;
    const bool read =
        ParseMissionFile(path, AppendParsed, &parsing, kAICommandTable, kAICommandRows, &why);
    // A unit without its orders only idles: the player learns which file.
    if (mHost && (!read || parsing.commands == 0))
        mHost->ReportDataFile(path,
                              read ? "the mission file holds no order (empty or spoiled); the "
                                     "units given it stand idle"
                              : !why.empty()
                                  ? (why + "; the units given it stand idle").c_str()
                                  : "the mission file is missing, too large or cannot be read; "
                                    "the units given it stand idle",
                              true);
    if (!read) return;
    if (!mOccupant || !mHost) return;
    cINetworker* networker = mHost->GetNetworker();
    if (!networker) return;
    uint8_t* image = nullptr;
    // The appended commands were not reported one by one, so the whole stack goes out, including
    // entries that stood there before the script.
    const uint32_t size = SaveCommands(&image);
    if (size > 0) networker->ObjectStackXFer(mOccupant->GetNetID(), size, image);
    FreeCommandBuffer(image);
}

void cAIController::RelayToWingmen(const sAICommand* command) {
    mNewCommand = 0;
    if (!command || !mOccupant || !mWorld) return;
    const sVector* position = mOccupant->GetPosition();
    if (!position) return;
    const uint32_t ownId = mOccupant->GetNetID();
    uint32_t count = 0;
    uint32_t* ids = mWorld->FindInRadius(&count, position, kAIRelayRadiusM);
    if (!ids) return;
    for (uint32_t i = 0; i < count; ++i) {
        if (ids[i] == ownId) continue;
        auto* aircraft =
            AnswerOf<cIAircraftOccupant>(mWorld->FindOccupant(ids[i]), IID_AircraftOccupant);
        if (!aircraft) continue;
        // Offered to each aircraft found that has a controller; AcceptRelayedCommand drops it
        // unless ownId is that controller's leader.
        if (cAIController* wingman = aircraft->GetAIController())
            wingman->AcceptRelayedCommand(ownId, command);
    }
    mWorld->FreeOccupantList(ids);
}

void cAIController::AcceptRelayedCommand(uint32_t senderId, const sAICommand* command) {
    if (!command || senderId != mLeaderID) return;
    PushCommand(command->code, command->args, command->args ? command->length : 0);
}

void cAIController::HandleGenericCommands() {
    const int32_t code = GetCommandCode();
    if (code != kAICodeLoadMissionFile && code != kAICodePlaySound) return;
    // Copied out first: the pops free the block.
    char name[kAITextFieldBytes];
    if (code == kAICodeLoadMissionFile) {
        ReadText(GetCommandArgs(), sAILoadMissionFileRow::kPath, name);
        // Emptied first so that the script starts at the top; LoadMissionFile itself only appends
        // below what is there.
        PopAll();
        LoadMissionFile(name);
        return;
    }
    ReadText(GetCommandArgs(), sAIPlaySoundRow::kSound, name);
    if (AcceptableName(name)) {
        if (auto* sounds = AnswerOf<cISoundService>(mHost, IID_SoundService))
            sounds->PlaySound(name, 0, 0);
    }
    // Popped even when the name is refused or there is no sound service, else the command would
    // hold up the stack.
    PopCommand();
}

void cAIController::DoWait(uint8_t* args, bool popAllowed) {
    if (!args) return;
    using F = sAIWaitRow;
    if (mNewCommand) {
        mNewCommand = 0;
        WriteField(args, F::kStartS, mClock);
    }
    // The clock must be strictly past the end: started at 10 s for 5 s, it still waits at 15.0 and
    // ends on a later step. The pop frees args, so nothing may read them afterwards.
    if (ReadField(args, F::kStartS) + ReadField(args, F::kSeconds) < mClock && popAllowed)
        PopCommand();
}

uint32_t cAIController::SaveCommands(uint8_t** image) {
    if (image) *image = nullptr;
    // Summed in 64 bits so that the total cannot wrap before it is compared with UINT32_MAX.
    uint64_t total = 0;
    for (const sAICommand* entry = mCommands.GotoFirst(); entry; entry = mCommands.GotoNext())
        total += kAIRecordHeaderBytes + uint64_t(entry->length);
    if (total == 0 || total > UINT32_MAX || !image) return 0;
    auto* bytes = new uint8_t[total];
    sByteWriter out(bytes, size_t(total));
    for (const sAICommand* entry = mCommands.GotoFirst(); entry; entry = mCommands.GotoNext())
        PutRecord(&out, *entry);
    *image = bytes;
    return uint32_t(total);
}

void cAIController::FreeCommandBuffer(uint8_t* image) {
    delete[] image;
}

bool cAIController::LoadCommands(const void* image, uint32_t size) {
    PopAll();
    if (!image) return true;
    sByteReader in(static_cast<const uint8_t*>(image), size);
    while (in.Left() > 0) {
        const int32_t code = in.I32();
        const uint32_t length = in.U32();
        const std::span<const uint8_t> args = in.Bytes(length);
        // Tested before MakeEntry, so a length larger than what is left never leads to an
        // allocation.
        if (!in.Ok()) return false;
        // Images are written top first, so appending rebuilds the same order.
        Append(MakeEntry(code, args.data(), length));
    }
    return true;
}
