/*
 * Fetches texts by id and composes sentences through the host's service, which holds the working
 * state behind a handle. A sentence has a fixed order: BeginSentence gives the handle, the
 * AddSentence calls supply its arguments, and EndSentence composes the result and copies it out.
 * LoadText begins a handle in the same way but reads the bare template. Both take their characters
 * through CopyFromService, which checks the length before allocating. The character edits work on
 * the caller's text alone and need no service.
 */
#include "Plugins/FrontEnd/Core/TextModule.h"

#include "Include/cISentenceBuilder.h"
#include "Include/cISimHost.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {
// No shown text comes near this; a larger length from the service is refused, not allocated.
constexpr int32_t kMaxTextLength = 1 << 20;
}  // namespace

// Null when there is no host, so callers test the result before each use.
cISentenceBuilder* cTextModule::GetSentenceService() {
    cISimHost* host = GetHost();
    return host ? host->GetPhraseBook() : nullptr;
}

// The caller must pass a valid service and out. On failure out is left as it was.
bool cTextModule::CopyFromService(cISentenceBuilder* service, int32_t handle, int32_t length,
                                  std::u16string* out) {
    if (length < 1 || length > kMaxTextLength) return false;
    std::u16string buffer(size_t(length), u'\0');
    if (!service->Copy(handle, length, buffer.data())) return false;
    // The last place is forced to zero whatever the service wrote, so a length of 6 yields at most
    // 5 characters. The resize then cuts at the first zero.
    buffer.back() = 0;
    buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
    *out = std::move(buffer);
    return true;
}

bool cTextModule::LoadText(int32_t textId, cWideText* out) {
    // Cleared before anything can fail, so no stale text is left behind by an early return.
    if (out) out->Clear();
    cISentenceBuilder* service = GetSentenceService();
    if (!service || !out) return false;
    int32_t handle = 0;
    int32_t length = 0;
    if (!service->Begin(textId, &handle) || !service->GetTemplateText(handle, &length)) {
        return false;
    }
    std::u16string text;
    if (!CopyFromService(service, handle, length, &text)) return false;
    out->Set(text);
    return true;
}

bool cTextModule::JoinTexts(const std::vector<cWideText>& texts, cWideText* out) {
    if (!out) return false;
    // Since out is emptied before the texts are read, it must not be one of them.
    out->Clear();
    cWideText separator;
    // The separator is loaded even for a single text, so without it the join fails and out stays
    // empty.
    if (!LoadText(kLineSeparatorTextId, &separator)) return false;
    std::u16string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Three texts get two separators, one text gets none, and an empty list gives an empty
        // result that still counts as success.
        if (i > 0) joined += separator.Text();
        joined += texts[i].Text();
    }
    out->Set(joined);
    return true;
}

bool cTextModule::WidenAscii(const char* text, std::u16string* out) {
    if (!out) return true;
    out->clear();
    if (!text) return true;
    // Going through uint8_t stops sign extension where char is signed: byte 0xE9 becomes 0x00E9,
    // not 0xFFE9.
    for (const char* c = text; *c; ++c) out->push_back(char16_t(uint8_t(*c)));
    return true;
}

bool cTextModule::SetAsciiText(const char* text, cWideText* out) {
    // Writes straight into the text's own string, so a null source leaves it empty.
    if (out) WidenAscii(text, &out->Text());
    return true;
}

bool cTextModule::BeginSentence(int32_t templateId, int32_t* handle) {
    // Zeroed first, so the caller never reads an unset handle when the service is missing.
    if (handle) *handle = 0;
    cISentenceBuilder* service = GetSentenceService();
    return service && handle && service->Begin(templateId, handle);
}

// Holds the return itself, so it has to be the last statement of a method. The call is pasted
// behind service->, and its arguments are evaluated only when there is a service.
#define VANTOREL_FORWARD(call)                             \
    do {                                                   \
        cISentenceBuilder* service = GetSentenceService(); \
        return service && service->call;                   \
    } while (false)

// Like the AddSentence methods below, this needs a handle from BeginSentence and reports the
// service's own answer, or false without a service.
bool cTextModule::AddSentenceInt(int32_t handle, int32_t value) {
    VANTOREL_FORWARD(AddInt(handle, value));
}
bool cTextModule::AddSentenceFloat(int32_t handle, float value) {
    VANTOREL_FORWARD(AddFloat(handle, value));
}
bool cTextModule::AddSentenceText(int32_t handle, const cWideText& text) {
    VANTOREL_FORWARD(AddWideString(handle, text.Text()));
}
bool cTextModule::AddSentenceTime(int32_t handle, int32_t seconds) {
    VANTOREL_FORWARD(AddTime(handle, seconds));
}
bool cTextModule::AddSentenceOccupantType(int32_t handle, int32_t netId) {
    VANTOREL_FORWARD(AddOccupant(handle, netId));
}
bool cTextModule::AddSentenceTypeName(int32_t handle, const std::string& folder,
                                      const std::string& name) {
    VANTOREL_FORWARD(AddTypeName(handle, folder, name));
}
bool cTextModule::AddSentenceFactoryTypeName(int32_t handle, const std::string& folder,
                                             const std::string& name) {
    VANTOREL_FORWARD(AddFactoryTypeName(handle, folder, name));
}
// The rank goes to the service's AddTableText7 with its index unchecked here.
bool cTextModule::AddSentenceRank(int32_t handle, int32_t rankIndex) {
    VANTOREL_FORWARD(AddTableText7(handle, rankIndex));
}
bool cTextModule::AddSentencePlayerName(int32_t handle, int32_t playerId) {
    VANTOREL_FORWARD(AddPlayerName(handle, playerId));
}
bool cTextModule::AddSentencePlayerTitle(int32_t handle, int32_t playerId) {
    VANTOREL_FORWARD(AddPlayerText9(handle, playerId));
}
bool cTextModule::AddSentenceTableText10(int32_t handle, int32_t value) {
    VANTOREL_FORWARD(AddTableText10(handle, value));
}
bool cTextModule::AddSentenceTypeDescription(int32_t handle, const std::string& folder,
                                             const std::string& name, bool allied, bool axis) {
    VANTOREL_FORWARD(AddTypeDescription(handle, folder, name, allied, axis));
}

#undef VANTOREL_FORWARD

bool cTextModule::EndSentence(int32_t handle, cWideText* out) {
    cISentenceBuilder* service = GetSentenceService();
    if (!service || !out) return false;
    int32_t length = 0;
    // Compose has to run before the copy, as it supplies the length that the copy needs.
    if (!service->Compose(handle, &length)) return false;
    std::u16string text;
    if (!CopyFromService(service, handle, length, &text)) return false;
    out->Set(text);
    return true;
}

// Answers true even when the index is refused, so the result does not tell whether the text
// changed.
bool cTextModule::InsertChar(char16_t character, int32_t index, cWideText* text) {
    if (text && index >= 0 && index <= text->GetLength())
        text->Text().insert(size_t(index), 1, character);
    return true;
}

bool cTextModule::EraseChar(int32_t index, cWideText* text) {
    // Unlike inserting, the index must name an existing character: in a text of 4, index 3 removes
    // the last one and index 4 does nothing.
    if (text && index >= 0 && index < text->GetLength()) text->Text().erase(size_t(index), 1);
    return true;
}
