// The online service's bytes: a service packet handed to the networker's launch and quit
// handling, every key of its text read into small buffers, and the same bytes read as the
// service's configuration file. Traps when a value is not terminated inside its buffer or a
// write lands past it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Platform/OnlineService.h"
#include "Plugins/Network/LinkOnline/OnlineNetworker.h"
#include "Tools/Fuzz/Replay/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::cScratch scratch;
    static cTENNetworker networker(nullptr);
    if (size > 1 << 16) return 0;
    networker.OnServicePacket(data, int32_t(size));

    sTenServicePacket packet;
    if (tenUtReadServicePacket(data, int32_t(size), &packet) == kTenOk) {
        fuzz::Require(packet.text.size() <= size);
        for (const char* key : {"address", "port", "vtaddr", "name", ""}) {
            for (int32_t max : {1, 2, 8, 65}) {
                char out[66];
                std::memset(out, '\x7F', sizeof out);
                if (tenUtGetStringParam(packet.text.c_str(), key, out, max) == kTenOk)
                    fuzz::Require(std::memchr(out, 0, size_t(max)) != nullptr);
                fuzz::Require(out[max] == '\x7F');
            }
        }
    }

    scratch.Write("tenserv.ini", data, size);
    sTenConfig config;
    online_read_config(scratch.Path() / "tenserv.ini", &config);
    return 0;
}
