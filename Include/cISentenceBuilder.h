#pragma once
// Shown text from the string table: plain texts by id, and sentences made of a template id and
// typed arguments that fill the placeholders "%0", "%1" ... in the order they were added. Every
// operation on a handle answers false and does nothing when no sentence has that handle.
#include <cstdint>
#include <string>

#include "Include/cIPlugin.h"

class cISentenceBuilder : public cIPlugin {
  public:
    virtual bool Begin(int32_t templateId, int32_t* handle) = 0;
    virtual bool AddInt(int32_t handle, int32_t value) = 0;
    virtual bool AddFloat(int32_t handle, float value) = 0;
    virtual bool AddWideString(int32_t handle, const std::u16string& text) = 0;
    virtual bool AddTime(int32_t handle, int32_t seconds) = 0;
    virtual bool AddOccupant(int32_t handle, int32_t netId) = 0;
    virtual bool AddTypeName(int32_t handle, const std::string& folder,
                             const std::string& typeName) = 0;
    virtual bool AddFactoryTypeName(int32_t handle, const std::string& mapFolder,
                                    const std::string& mapFileName) = 0;
    virtual bool AddTableText7(int32_t handle, int32_t rankIndex) = 0;
    virtual bool AddPlayerName(int32_t handle, int32_t playerId) = 0;
    virtual bool AddPlayerText9(int32_t handle, int32_t playerId) = 0;
    virtual bool AddTableText10(int32_t handle, int32_t orderIndex) = 0;
    virtual bool AddTypeDescription(int32_t handle, const std::string& mapFolder,
                                    const std::string& mapFileName, bool allied, bool axis) = 0;
    virtual bool AddChars(int32_t handle, bool allied, bool axis) = 0;
    virtual bool AddDamagePart(int32_t handle, const char* code) = 0;  // null counts as ""
    // *length: the text's length + 1 on success.
    virtual bool Compose(int32_t handle, int32_t* length) = 0;
    virtual bool GetTemplateText(int32_t handle, int32_t* length) = 0;
    // Copies at most count - 1 characters and a zero, then deletes the sentence.
    virtual bool Copy(int32_t handle, int32_t count, char16_t* buffer) = 0;
    // Composes into *text and deletes the sentence; on failure the sentence stays.
    virtual bool ComposeToText(int32_t handle, std::u16string* text) = 0;
    virtual bool LoadText(int32_t textId, std::u16string* text) = 0;  // empty when none
};

class cIPhraseBookFactory : public cIPlugin {
  public:
    virtual bool Create(cISentenceBuilder** out) = 0;  // false: *out null
};
