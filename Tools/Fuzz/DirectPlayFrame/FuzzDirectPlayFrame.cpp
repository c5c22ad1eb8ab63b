// libFuzzer harness over what the session layer reads from a peer: the frame reader (fed in
// chunks, as a socket hands them over), every frame body parser, the system messages handed
// to the networkers and the connection address. Besides crashes and sanitizer reports it traps
// when a frame accepted as well formed does not build back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Platform/DirectPlay.h"
#include "Platform/DirectPlay/Frame.h"

namespace {
void Require(bool condition) {
    if (!condition) __builtin_trap();
}

std::vector<uint8_t> Whole(const sDpFrame& f) {
    return DpFrame(f.kind, f.body);
}

void CheckFrame(const sDpFrame& f) {
    if (!DpFrameWellFormed(f)) return;
    uint32_t from, to;
    std::span<const uint8_t> message;
    std::string text;
    if (f.kind == kDpFrameData && DpParseData(f.body, &from, &to, &message))
        Require(DpFrameData(from, to, message) == Whole(f));
    if (f.kind == kDpFrameChat && DpParseChat(f.body, &from, &to, &text))
        Require(DpFrameChat(from, to, text) == Whole(f));
    std::vector<sDpSessionDesc> sessions;
    if (f.kind == kDpFrameEnumReply && DpParseEnumReply(f.body, &sessions))
        Require(DpFrameEnumReply(sessions) == Whole(f));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);
    // The first byte sets the size of the chunks the stream arrives in.
    size_t chunk = size ? size_t(data[0] % 64) + 1 : 1;
    cDpFrameReader reader;
    sDpFrame frame;
    for (size_t at = size ? 1 : 0; at < size; at += chunk) {
        reader.Feed(input.subspan(at, std::min(chunk, size - at)));
        while (reader.Next(&frame)) CheckFrame(frame);
    }
    // The same bytes as a frame body of every kind, a system message and an address.
    for (uint8_t kind = kDpFrameEnumRequest; kind <= kDpFrameBye; ++kind)
        CheckFrame({kind, std::vector<uint8_t>(data, data + size)});
    sDpSystemMessage m;
    if (DpParseSystemMessage(input, &m))
        Require(DpBuildSystemMessage(m) == std::vector<uint8_t>(data, data + size));
    std::vector<sDpAddressElement> elements;
    if (DpReadCompoundAddress(input, &elements)) {
        uint32_t need = 0;
        DpCreateCompoundAddress(elements.data(), uint32_t(elements.size()), nullptr, &need);
        Require(need == size);
    }
    return 0;
}
