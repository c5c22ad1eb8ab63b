#pragma once
// The base of every AI controller: a stack of commands, the commands every controller runs the
// same way (wait, play a sound, load a mission script) and the reports that keep the match
// server's copy of the stack current. The stack's top is the list's first node.
//
// Stack images and relayed commands may come from other machines: every record is checked
// against what is left, and a block shorter than its command's row is copied into a zeroed
// buffer of the row's length, so a controller may always read its row's fields.
//
// Main thread only (see UnitAIApi.h): the stack changes during the occupant's update or the
// network dispatch, and the reports go to the networker from there.
#include <cstdint>

#include "Plugins/UnitAI/AIList.h"
#include "Plugins/UnitAI/CommandTable.h"
#include "Plugins/UnitAI/UnitAIApi.h"

class cIOccupant;
class cISimHost;
class cIWorld;

// One stack entry; the stack owns it once pushed (made with new, its block with new[]).
struct sAICommand {
    int32_t code;
    uint32_t length;  // the block's length as given; the buffer may be longer (zero-padded)
    uint8_t* args;    // null for an empty block
};

// What a controller drives and reports through; every pointer may be null.
struct sAIControllerLinks {
    cIOccupant* occupant = nullptr;
    cISimHost* host = nullptr;
    cIWorld* world = nullptr;
    // The occupant's flag that its removal has gone out to the network: from then on pops are
    // no longer reported. Null: never set.
    const bool* removalAnnounced = nullptr;
};

inline constexpr float kAIRelayRadiusM = 15240.0f;
inline constexpr uint32_t kAIRecordHeaderBytes = 8;  // code, length

class UNITAI_API cAIController {
  public:
    // family: whose codes the controller reads, for the row lengths of the blocks.
    cAIController(eAIFamily family, const sAIControllerLinks& links);
    // Pops (and reports) every entry.
    virtual ~cAIController();
    cAIController(const cAIController&) = delete;
    cAIController& operator=(const cAIController&) = delete;

    int32_t GetCommandCode();   // -1: empty
    uint8_t* GetCommandArgs();  // null: empty, or an empty block
    void PushCommand(sAICommand* entry);
    void PushCommand(int32_t code, const void* block, uint32_t length);
    void PopCommand();  // nothing on an empty stack
    // Appends the script's commands below the stack, then reports the whole stack. The path is
    // a plain relative name below the game's root folder (no "..", no drive, not absolute);
    // any other path, or a script that cannot be read, changes and sends nothing.
    void LoadMissionFile(const char* path);
    void RelayToWingmen(const sAICommand* command);
    void AcceptRelayedCommand(uint32_t senderId, const sAICommand* command);
    void HandleGenericCommands();
    void DoWait(uint8_t* args, bool popAllowed);
    // The stack image, top first: size 0 and null for an empty stack. Give it back with
    // FreeCommandBuffer.
    uint32_t SaveCommands(uint8_t** image);
    static void FreeCommandBuffer(uint8_t* image);
    // Replaces the stack by an image. A record whose header or block would run past the size
    // ends the load, keeping the records before it; false then.
    bool LoadCommands(const void* image, uint32_t size);

    double GetClock() const { return mClock; }
    void AdvanceClock(double seconds) { mClock += seconds; }
    uint32_t GetLeaderID() const { return mLeaderID; }
    void SetLeaderID(uint32_t netId) { mLeaderID = netId; }
    bool IsIdle() const { return mIdle != 0; }
    bool IsNewCommand() const { return mNewCommand != 0; }
    eAIFamily GetFamily() const { return mFamily; }

  protected:
    int32_t mNewCommand = 0;  // set by every push and pop; the top's handler clears it
    uint32_t mLeaderID = 0;
    int32_t mIdle = 0;
    int32_t mReserved = 0;
    cAIList mCommands;
    double mClock = 0;  // seconds
    double mLastStepTime = 0;
    cIOccupant* mOccupant;
    cISimHost* mHost;
    cIWorld* mWorld;

  private:
    sAICommand* MakeEntry(int32_t code, const void* block, uint32_t length);
    void PadBlock(sAICommand* entry);
    void Append(sAICommand* entry);
    void PopAll();
    struct sParsing {
        cAIController* self;
        int32_t commands;  // appended from the file
    };
    static void AppendParsed(int32_t code, const uint8_t* block, int32_t length,
                             void* context);  // context: an sParsing

    eAIFamily mFamily;
    const bool* mRemovalAnnounced;
};
