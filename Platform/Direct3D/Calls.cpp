// Call counting and failure injection by call name.
#include <cstring>
#include <list>
#include <string>

#include "Platform/Direct3D/Internal.h"

namespace d3d_detail {

namespace {

struct sInjection {
    std::string name;
    HRESULT result;
    // Matching calls still to be let through before result is returned.
    int32_t skip;
    int32_t times;  // negative: every call
};

// A list, so the records handed out never move.
std::list<sCall>& calls() {
    static std::list<sCall> list;
    return list;
}
std::list<sInjection>& injections() {
    static std::list<sInjection> list;
    return list;
}

// "IDirectDraw2::CreateSurface" answers to itself and to "CreateSurface".
bool matches(const char* wanted, const char* site) {
    // A name with a colon must match in full; a bare method name matches that method on any
    // interface.
    if (std::strcmp(wanted, site) == 0) return true;
    const char* method = std::strstr(site, "::");
    return method && std::strchr(wanted, ':') == nullptr && std::strcmp(wanted, method + 2) == 0;
}

}  // namespace

// Each name gets one record, made on first request. The record keeps the name pointer, so the text
// must outlive it.
sCall* call_site(const char* name) {
    for (sCall& call : calls()) {
        if (std::strcmp(call.name, name) == 0) return &call;
    }
    calls().push_back({name, 0});
    return &calls().back();
}

// Counts the call even when it is made to fail. With skip 2 and times 1, two matching calls pass,
// the third gets the result, and the entry is erased.
HRESULT enter_call(sCall* call) {
    ++call->count;
    auto& list = injections();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!matches(it->name.c_str(), call->name)) continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        // Copied first, because erasing the entry destroys it.
        HRESULT result = it->result;
        if (it->times > 0 && --it->times == 0) list.erase(it);
        return result;
    }
    return DD_OK;
}

void reset_calls() {
    // Records are zeroed, not removed, so pointers from call_site stay valid.
    for (sCall& call : calls()) call.count = 0;
    injections().clear();
}

}  // namespace d3d_detail

void d3d_fail(const char* call, HRESULT result, int32_t skip, int32_t times) {
    if (!call || times == 0) return;
    d3d_detail::injections().push_back({call, result, skip < 0 ? 0 : skip, times});
}

void d3d_fail_clear() {
    d3d_detail::injections().clear();
}

uint32_t d3d_call_count(const char* call) {
    if (!call) return 0;
    uint32_t total = 0;
    for (const d3d_detail::sCall& site : d3d_detail::calls()) {
        // A bare method name adds up its calls across interfaces.
        if (d3d_detail::matches(call, site.name)) total += site.count;
    }
    return total;
}
