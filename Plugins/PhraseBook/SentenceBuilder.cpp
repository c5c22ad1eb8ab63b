/*
 * Builds sentences in steps: Begin hands out a handle, the Add methods queue typed arguments
 * behind it, Compose puts their texts into the template's placeholders, and Copy or ComposeToText
 * hands over the result and deletes the sentence. Arguments are converted at Compose, so players,
 * occupants and briefing files are looked up as they are then, while types and maps come from
 * tables filled in the constructor. The first argument added fills "%0", the second "%1", so the
 * order of Add calls matters. Unfinished sentences live in mSentences with no lock here, so calls
 * on one builder must not overlap.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "Include/cIMapFactory.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cISimHost.h"
#include "Include/sMapInfo.h"
#include "Platform/Strings.h"
#include "Plugins/PhraseBook/PhraseBook.h"
#include "Plugins/PhraseBook/TableKeys.h"
#include "Plugins/UnitCore/OccupantData.h"

namespace {

constexpr float kSentenceBuilderVersion = 1.0f;
constexpr int kTextBufferChars = 1024;
// The plural form; Compose steps from 3251 to 3250 when the count is 1.
constexpr int32_t kTextLostHonorPoints = 3251;    // its singular form is the id before
constexpr int32_t kTextGainedHonorPoints = 3253;  // likewise

}  // namespace

std::u16string phrase_widen(const std::string& text) {
    std::u16string wide;
    wide.reserve(text.size());
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (char c : text) wide.push_back(char16_t(static_cast<unsigned char>(c)));
    return wide;
}

std::u16string phrase_load_text(int32_t id) {
    // Looked up each time: the table is readable only while its module is loaded.
    sKernelModule* module = strings_find_module("TextBank");
    if (!module) return {};
    char buffer[kTextBufferChars];
    int length = strings_load(module, id, buffer, kTextBufferChars);
    // A negative length counts as no text, since as a size_t it would become a huge size.
    return phrase_widen(std::string(buffer, size_t(std::max(length, 0))));
}

// Joins two fixed-size fields with a backslash: "maps" and "a.map" give "maps\a.map". strnlen
// stops at the field's end, so a field filled to its last byte needs no closing zero. Lookups
// compare the whole key exactly, case included, so FindMap and Convert must join their parts in
// the same way.
std::string phrase_key(const char* folder, size_t folderBytes, const char* name, size_t nameBytes) {
    std::string key(folder, strnlen(folder, folderBytes));
    key += '\\';
    key.append(name, strnlen(name, nameBytes));
    return key;
}

std::string phrase_type_key(const cOccupantData& data) {
    return phrase_key(data.mFolder, sizeof data.mFolder, data.mTypeName, sizeof data.mTypeName);
}

std::string phrase_map_key(const sMapInfo& map) {
    return phrase_key(map.folder, sizeof map.folder, map.mapName, sizeof map.mapName);
}

cSentenceBuilder::cSentenceBuilder(cISimHost* host) {
    mOwner = host;
    mVersion = kSentenceBuilderVersion;
    // Without a host the tables and mPlaceholders stay empty, so Compose fails for every sentence;
    // LoadText needs no host and still works.
    if (!host) return;

    // Every occupant type and map present now; those that come later stay unknown. The first
    // record of a key stays.
    int32_t count = 0;
    cIOccupantFactory** factories = host->GetOccupantFactories(&count);
    for (int32_t i = 0; factories && i < count; ++i) {
        cIOccupantFactory* factory = factories[i];
        if (!factory) continue;
        int32_t typeCount = 0;
        cOccupantData** types = factory->GetOccupantDataList(&typeCount);
        if (!types) continue;
        for (int32_t t = 0; t < typeCount; ++t) {
            if (types[t]) mTypeTable.emplace(phrase_type_key(*types[t]), types[t]);
        }
        // Only the list goes back here. mTypeTable keeps the record pointers and reads them at
        // Compose, so the records must outlive this builder; the same holds for the maps below.
        factory->ReleaseList(types);
    }

    count = 0;
    cIMapFactory** catalogues = host->GetMapFactories(&count);
    for (int32_t i = 0; catalogues && i < count; ++i) {
        cIMapFactory* catalogue = catalogues[i];
        if (!catalogue) continue;
        int32_t mapCount = 0;
        sMapInfo** maps = catalogue->GetMapList(&mapCount);
        if (!maps) continue;
        for (int32_t m = 0; m < mapCount; ++m) {
            if (maps[m]) mMapTable.emplace(phrase_map_key(*maps[m]), maps[m]);
        }
        catalogue->FreeMapList(maps);
    }

    const std::u16string mark = phrase_load_text(kTextPlaceholderMark);
    for (int n = 0; n < kPlaceholderCount; ++n) {
        // Gives "%0" to "%9". If TextBank is not loaded at this moment the entries are empty and
        // stay so for the builder's life, and Compose then replaces nothing.
        mPlaceholders.push_back(mark + phrase_load_text(kTextPlaceholderDigit0 + n));
    }

    // Taken last, so a construction that fails part-way leaves the count as it was.
    host->AddRef();
}

cSentenceBuilder::~cSentenceBuilder() {
    mSentences.clear();
    // Pairs with the AddRef that ends the constructor; a builder made without a host took none.
    if (mOwner) mOwner->Release();
}

int32_t cSentenceBuilder::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_PhraseBook, IID_Plugin});
}

sSentence* cSentenceBuilder::Find(int32_t handle) {
    auto it = mSentences.find(handle);
    return it == mSentences.end() ? nullptr : it->second.get();
}

bool cSentenceBuilder::Begin(int32_t templateId, int32_t* handle) {
    const int32_t given = mNextHandle;
    // Handles are never reused; wrapping after 2^32 sentences is as good as never.
    mNextHandle = int32_t(uint32_t(mNextHandle) + 1u);
    // The handle number is used up even when the call fails here or runs out of memory below. In
    // the latter case *handle names no sentence, and later calls with it return false.
    if (!handle) return false;
    *handle = given;
    try {
        auto sentence = std::make_unique<sSentence>();
        sentence->templateId = templateId;
        mSentences[given] = std::move(sentence);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Checks only that the sentence exists. A wrong id or name is accepted here and shows up at
// Compose, when Convert looks it up.
bool cSentenceBuilder::AddArgument(int32_t handle, sSentenceArgument argument) {
    sSentence* sentence = Find(handle);
    if (!sentence) return false;
    try {
        sentence->arguments.push_back(std::make_unique<sSentenceArgument>(std::move(argument)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

namespace {

sSentenceArgument Argument(eArgumentKind kind, int32_t value = 0) {
    sSentenceArgument argument;
    argument.kind = kind;
    argument.value = value;
    return argument;
}

sSentenceArgument NamedArgument(eArgumentKind kind, const std::string& folder,
                                const std::string& name) {
    sSentenceArgument argument = Argument(kind);
    argument.folder = folder;
    argument.name = name;
    return argument;
}

}  // namespace

bool cSentenceBuilder::AddInt(int32_t handle, int32_t value) {
    return AddArgument(handle, Argument(kArgInt, value));
}

bool cSentenceBuilder::AddFloat(int32_t handle, float value) {
    sSentenceArgument argument = Argument(kArgFloat);
    argument.floatValue = value;
    return AddArgument(handle, std::move(argument));
}

bool cSentenceBuilder::AddWideString(int32_t handle, const std::u16string& text) {
    sSentenceArgument argument = Argument(kArgWideString);
    argument.wide = text;
    return AddArgument(handle, std::move(argument));
}

// Shown as minutes and seconds, with the seconds padded: 65 gives "1:05".
bool cSentenceBuilder::AddTime(int32_t handle, int32_t seconds) {
    return AddArgument(handle, Argument(kArgTime, seconds));
}

// An occupant that has left the world by the time of Compose gives an empty text, not a failure.
bool cSentenceBuilder::AddOccupant(int32_t handle, int32_t netId) {
    return AddArgument(handle, Argument(kArgOccupant, netId));
}

bool cSentenceBuilder::AddTypeName(int32_t handle, const std::string& folder,
                                   const std::string& typeName) {
    return AddArgument(handle, NamedArgument(kArgTypeName, folder, typeName));
}

// Stands for the map's name field, found in mMapTable by folder and file name.
bool cSentenceBuilder::AddFactoryTypeName(int32_t handle, const std::string& mapFolder,
                                          const std::string& mapFileName) {
    return AddArgument(handle, NamedArgument(kArgMapName, mapFolder, mapFileName));
}

// An index outside 0 to 10 composes to an empty text.
bool cSentenceBuilder::AddTableText7(int32_t handle, int32_t rankIndex) {
    return AddArgument(handle, Argument(kArgRank, rankIndex));
}

bool cSentenceBuilder::AddPlayerName(int32_t handle, int32_t playerId) {
    return AddArgument(handle, Argument(kArgPlayerName, playerId));
}

// Convert makes this text through a nested sentence on this same builder, which uses up one more
// handle at each Compose.
bool cSentenceBuilder::AddPlayerText9(int32_t handle, int32_t playerId) {
    return AddArgument(handle, Argument(kArgPlayerRankAndName, playerId));
}

// An index outside 0 to 7 composes to an empty text.
bool cSentenceBuilder::AddTableText10(int32_t handle, int32_t orderIndex) {
    return AddArgument(handle, Argument(kArgOrder, orderIndex));
}

// With both flags set the allied page comes first and the axis page follows; with neither the text
// is empty.
bool cSentenceBuilder::AddTypeDescription(int32_t handle, const std::string& mapFolder,
                                          const std::string& mapFileName, bool allied, bool axis) {
    sSentenceArgument argument = NamedArgument(kArgBriefing, mapFolder, mapFileName);
    argument.allied = allied;
    argument.axis = axis;
    return AddArgument(handle, std::move(argument));
}

// If both flags are set, allied wins; if neither is, the text for no side is used.
bool cSentenceBuilder::AddChars(int32_t handle, bool allied, bool axis) {
    sSentenceArgument argument = Argument(kArgSide);
    argument.allied = allied;
    argument.axis = axis;
    return AddArgument(handle, std::move(argument));
}

bool cSentenceBuilder::AddDamagePart(int32_t handle, const char* code) {
    sSentenceArgument argument = Argument(kArgDamagePart);
    // A std::string must not be built from a null pointer.
    argument.code = code ? code : "";
    return AddArgument(handle, std::move(argument));
}

bool cSentenceBuilder::Compose(int32_t handle, int32_t* length) {
    if (length) *length = 0;
    // This pointer stays good through the loop below, although Convert may add and erase a nested
    // sentence: map nodes do not move, and the nested one has its own handle.
    sSentence* sentence = Find(handle);
    if (!sentence) return false;

    // Plural rule: "1 honor point" rather than "1 honor points". The changed id stays.
    if ((sentence->templateId == kTextLostHonorPoints ||
         sentence->templateId == kTextGainedHonorPoints) &&
        sentence->arguments.size() >= 2 && sentence->arguments[1]->kind == kArgInt &&
        sentence->arguments[1]->value == 1) {
        // The count is the second argument, "%1". Composing again does not step down twice, as
        // 3250 and 3252 do not match the test above.
        sentence->templateId -= 1;
    }
    const std::u16string working = phrase_load_text(sentence->templateId);

    // Decide per placeholder whether it is replaced and by what. A failed conversion keeps
    // its placeholder, and the ones after it, until a later argument converts; placeholders
    // without an argument are removed.
    std::vector<sPlaceholderFill> fills;
    bool ok = true;
    for (int n = 0; n < kSubstitutedPlaceholders; ++n) {
        std::u16string argumentText;
        if (size_t(n) < sentence->arguments.size()) {
            // With three arguments of which the second fails, "%0" and "%2" are filled, "%1" stays
            // in the text and Compose succeeds. If the third fails instead, no later argument
            // resets ok and Compose returns false.
            ok = Convert(*sentence->arguments[size_t(n)], &argumentText);
        }
        if (!ok) continue;
        if (size_t(n) >= mPlaceholders.size()) {
            ok = false;
            continue;
        }
        // An empty placeholder would match at every position, and phrase_substitute requires a
        // non-empty one.
        if (mPlaceholders[size_t(n)].empty()) continue;
        fills.push_back({mPlaceholders[size_t(n)], std::move(argumentText)});
    }
    // The text of an earlier composition is left as it was, and the sentence stays until it is
    // copied or the builder goes.
    if (!ok) return false;

    sentence->text = phrase_substitute(working, fills);
    // Counts the closing zero, so it is the buffer size Copy needs for the whole text: 12
    // characters give 13.
    if (length) *length = int32_t(sentence->text.size() + 1);
    return true;
}

// Puts the raw template, placeholders included, in the place of any composed text, so a following
// Copy delivers that. The plural rule is not applied here, but an id already changed by Compose is
// used.
bool cSentenceBuilder::GetTemplateText(int32_t handle, int32_t* length) {
    sSentence* sentence = Find(handle);
    if (!sentence) return false;
    sentence->text = phrase_load_text(sentence->templateId);
    if (length) *length = int32_t(sentence->text.size() + 1);
    return true;
}

bool cSentenceBuilder::Copy(int32_t handle, int32_t count, char16_t* buffer) {
    // A null buffer copies nothing, yet the sentence is still deleted below.
    if (!buffer) count = 0;
    if (count > 0) buffer[0] = u'\0';
    auto it = mSentences.find(handle);
    if (it == mSentences.end()) return false;
    const std::u16string& text = it->second->text;
    if (!text.empty() && count >= 1) {
        // One place is kept for the closing zero: count 5 takes "Hell" from "Hello" and ends it
        // with a zero. The fill then clears the rest of the buffer up to count.
        const size_t copied = std::min(text.size(), size_t(count - 1));
        std::copy_n(text.data(), copied, buffer);
        std::fill(buffer + copied, buffer + count, u'\0');
    }
    mSentences.erase(it);
    return true;
}

bool cSentenceBuilder::ComposeToText(int32_t handle, std::u16string* text) {
    if (text) text->clear();
    int32_t length = 0;
    // On failure the sentence is kept, so the handle can still be used; on success it is deleted
    // and the handle is dead.
    if (!Compose(handle, &length)) return false;
    auto it = mSentences.find(handle);
    if (text) *text = it->second->text;
    mSentences.erase(it);
    return true;
}

// Returns true even when the id has no text; the caller sees that as an empty string.
bool cSentenceBuilder::LoadText(int32_t textId, std::u16string* text) {
    if (text) *text = phrase_load_text(textId);
    return true;
}
