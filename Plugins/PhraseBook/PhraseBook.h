#pragma once
// The sentence builder: plain texts from the string table by id, and sentences made of a
// template text and typed arguments that fill its placeholders when composed.
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Include/cISentenceBuilder.h"

class cOccupantData;
struct sMapInfo;

// Template ids with a meaning of their own to the builder.
inline constexpr int32_t kTextPlaceholderMark = 3000;    // "%"
inline constexpr int32_t kTextPlaceholderDigit0 = 3001;  // "0"; the next nine ids "1" to "9"
inline constexpr int kPlaceholderCount = 10;
inline constexpr int kSubstitutedPlaceholders = 9;  // the digit 9's is never filled
inline constexpr int32_t kTextRankAndName = 3101;   // "%0 %1"

// The string table's text of id, widened; empty when TextBank is not loaded or id has none.
std::u16string phrase_load_text(int32_t id);
// Every byte one 16-bit character of the same value.
std::u16string phrase_widen(const std::string& text);

enum eArgumentKind : int32_t {
    kArgInt = 0,
    kArgFloat = 1,
    kArgWideString = 2,
    kArgTime = 3,
    kArgOccupant = 4,
    kArgTypeName = 5,
    kArgMapName = 6,
    kArgRank = 7,
    kArgPlayerName = 8,
    kArgPlayerRankAndName = 9,
    kArgOrder = 10,
    kArgBriefing = 11,
    kArgSide = 12,
    kArgDamagePart = 13,
};

struct sSentenceArgument {
    int32_t kind = kArgInt;
    int32_t value = 0;        // int, seconds, occupant net id, rank, player id, order index
    float floatValue = 0.0f;  // kArgFloat
    std::u16string wide;      // kArgWideString
    std::string folder;       // type or map folder
    std::string name;         // type name or map file name
    std::string code;         // kArgDamagePart
    bool allied = false;      // kArgBriefing, kArgSide
    bool axis = false;
};

struct sSentence {
    std::vector<std::unique_ptr<sSentenceArgument>> arguments;
    int32_t templateId = 0;
    std::u16string text;
};

// A placeholder that a composition replaces, and its argument's text.
struct sPlaceholderFill {
    std::u16string placeholder;  // not empty
    std::u16string text;
};

// One left-to-right pass over text: at each position the first placeholder of fills that
// starts there is replaced and the pass goes on behind it. Inserted texts are never searched,
// so an argument holding "%1" (a chat line, a player's name) is shown as it was typed.
std::u16string phrase_substitute(const std::u16string& text,
                                 const std::vector<sPlaceholderFill>& fills);

// The damage-part code's text id; an unknown code gives the first (a weapon).
int32_t phrase_damage_part_text_id(const std::string& code);

// Appends a briefing file's lines to text, each after the first behind a line feed; a line
// longer than the briefing line limit ends the reading.
void phrase_append_briefing_lines(std::istream& file, std::string* text);

class cPhraseBookFactory : public cIPhraseBookFactory {
  public:
    explicit cPhraseBookFactory(cISimHost* host);
    ~cPhraseBookFactory() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool Create(cISentenceBuilder** out) override;
};

class cSentenceBuilder : public cISentenceBuilder {
  public:
    // Takes a reference on the host and tables every occupant type and map present now.
    explicit cSentenceBuilder(cISimHost* host);
    ~cSentenceBuilder() override;

    int32_t QueryInterface(const GUID& id, void** out) override;

    bool Begin(int32_t templateId, int32_t* handle) override;
    bool AddInt(int32_t handle, int32_t value) override;
    bool AddFloat(int32_t handle, float value) override;
    bool AddWideString(int32_t handle, const std::u16string& text) override;
    bool AddTime(int32_t handle, int32_t seconds) override;
    bool AddOccupant(int32_t handle, int32_t netId) override;
    bool AddTypeName(int32_t handle, const std::string& folder,
                     const std::string& typeName) override;
    bool AddFactoryTypeName(int32_t handle, const std::string& mapFolder,
                            const std::string& mapFileName) override;
    bool AddTableText7(int32_t handle, int32_t rankIndex) override;
    bool AddPlayerName(int32_t handle, int32_t playerId) override;
    bool AddPlayerText9(int32_t handle, int32_t playerId) override;
    bool AddTableText10(int32_t handle, int32_t orderIndex) override;
    bool AddTypeDescription(int32_t handle, const std::string& mapFolder,
                            const std::string& mapFileName, bool allied, bool axis) override;
    bool AddChars(int32_t handle, bool allied, bool axis) override;
    bool AddDamagePart(int32_t handle, const char* code) override;
    bool Compose(int32_t handle, int32_t* length) override;
    bool GetTemplateText(int32_t handle, int32_t* length) override;
    bool Copy(int32_t handle, int32_t count, char16_t* buffer) override;
    bool ComposeToText(int32_t handle, std::u16string* text) override;
    bool LoadText(int32_t textId, std::u16string* text) override;

    std::map<std::string, cOccupantData*> mTypeTable;  // folder "\" type name
    std::map<std::string, sMapInfo*> mMapTable;        // folder "\" map file name
    std::vector<std::u16string> mPlaceholders;
    int32_t mNextHandle = 1;
    std::map<int32_t, std::unique_ptr<sSentence>> mSentences;

  private:
    sSentence* Find(int32_t handle);
    bool AddArgument(int32_t handle, sSentenceArgument argument);
    // The argument's text; false when a lookup it needs fails (Arguments.cpp).
    bool Convert(const sSentenceArgument& argument, std::u16string* text);
    bool ConvertOccupant(int32_t netId, std::u16string* text);
    bool ConvertPlayerRankAndName(int32_t playerId, std::u16string* text);
    bool ConvertBriefing(const sSentenceArgument& argument, std::u16string* text);
    const sMapInfo* FindMap(const std::string& folder, const std::string& fileName) const;
};
