#pragma once
// Text by id and sentences, through the host's sentence builder (fetched on every call), and
// the few 16-bit edits the chat entry needs. Without the sentence builder every operation
// leaves its text empty (EndSentence: unchanged) and answers false.
#include <cstdint>
#include <string>
#include <vector>

#include "Plugins/FrontEnd/Kit/Singleton.h"
#include "Plugins/FrontEnd/Kit/WideText.h"

class cISentenceBuilder;

class cTextModule : public cSingleton<cTextModule> {
  public:
    static constexpr int32_t kNameTemplateId = 3104;  // "%0": the one argument alone
    static constexpr int32_t kLineSeparatorTextId = 20;

    bool LoadText(int32_t textId, cWideText* out);
    // The texts with the separator (text 20) between two of them.
    bool JoinTexts(const std::vector<cWideText>& texts, cWideText* out);
    static bool WidenAscii(const char* text, std::u16string* out);  // each byte one character
    static bool SetAsciiText(const char* text, cWideText* out);

    bool BeginSentence(int32_t templateId, int32_t* handle);
    bool AddSentenceInt(int32_t handle, int32_t value);
    bool AddSentenceFloat(int32_t handle, float value);
    bool AddSentenceText(int32_t handle, const cWideText& text);
    bool AddSentenceTime(int32_t handle, int32_t seconds);
    bool AddSentenceOccupantType(int32_t handle, int32_t netId);
    bool AddSentenceTypeName(int32_t handle, const std::string& folder, const std::string& name);
    bool AddSentenceFactoryTypeName(int32_t handle, const std::string& folder,
                                    const std::string& name);
    bool AddSentenceRank(int32_t handle, int32_t rankIndex);
    bool AddSentencePlayerName(int32_t handle, int32_t playerId);
    bool AddSentencePlayerTitle(int32_t handle, int32_t playerId);
    bool AddSentenceTableText10(int32_t handle, int32_t value);
    bool AddSentenceTypeDescription(int32_t handle, const std::string& folder,
                                    const std::string& name, bool allied, bool axis);
    bool EndSentence(int32_t handle, cWideText* out);

    // Index 0 .. length inserts (length appends); anything else changes nothing.
    static bool InsertChar(char16_t character, int32_t index, cWideText* text);
    // Index 0 .. length - 1 removes; anything else changes nothing.
    static bool EraseChar(int32_t index, cWideText* text);

  private:
    friend class cSingleton<cTextModule>;
    cTextModule() = default;
    static cISentenceBuilder* GetSentenceService();
    // A buffer of the length the service gave, filled by its Copy; false for a bad length.
    static bool CopyFromService(cISentenceBuilder* service, int32_t handle, int32_t length,
                                std::u16string* out);
};
