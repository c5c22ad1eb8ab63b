/*
 * Supplies the expected bytes and the matching in-memory records for the network message tests.
 * LoadGolden turns a hex text file into bytes and reports bad input as a test failure, while
 * GoldenObject and FillGoldenPilot set fixed fields that the tests build or pack and compare with
 * those bytes. The functions share no state and can be called in any order. A value changed here
 * no longer matches the files that encode it.
 */
#include "tests/Plugins/Network/NetCommon/GoldenFiles.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Include/InterfaceIds.h"

std::vector<uint8_t> LoadGolden(const std::string& name) {
    std::string path = std::string(NET_GOLDEN_DIR) + "/" + name + ".hex";
    std::ifstream in(path);
    if (!in) {
        ADD_FAILURE() << "missing golden file " << path;
        return {};
    }
    std::vector<uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
        // Without a "#", find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string pair;
        while (words >> pair) {
            // Checked by hand because stoul alone is too lenient: it would read "+1" as 1 and "1g"
            // as 1. The uint8_t cast keeps negative char values out of isxdigit.
            if (pair.size() != 2 || !std::isxdigit(uint8_t(pair[0])) ||
                !std::isxdigit(uint8_t(pair[1]))) {
                ADD_FAILURE() << path << ": not a hex pair: " << pair;
                // Bytes already read are dropped, so a caller sees either the whole vector or an
                // empty one.
                return {};
            }
            bytes.push_back(uint8_t(std::stoul(pair, nullptr, 16)));
        }
    }
    return bytes;
}

cNetObject GoldenObject() {
    static const uint8_t kCustom[] = {'A', 'B', 'C', 'D', 'E'};
    cNetObject object;
    object.Header().netId = 0x101;
    object.Header().ownerId = 7;
    object.Header().factoryFirst = IID_OccupantFactory;
    object.Header().factorySecond = IID_GroundFactory;
    object.SetTypeName("SPITFIRE");
    object.SetPosition(1000, -2000, 3000);
    object.SetVelocity(10, 20, -30);
    object.SetAngularVelocity(1, 2, 3);
    object.SetRotation(100, 200, 300);
    object.SetStates(0x10);
    object.SetRadius(5120);
    object.SetParentID(0x55);
    object.SetExpiration(60000);
    object.SetCustomData(sizeof kCustom, kCustom);
    return object;
}

void FillGoldenPilot(sPilotRecordBuffer* out) {
    // Clears the whole buffer, not just the record, so fields and stats not set below are zero.
    std::memset(out, 0, sizeof *out);
    sPilotRecord& r = out->record;
    r.playerId = 7;
    r.valueA = 0x0A;
    r.occupantNetId = 0x101;
    r.valueB = 0x0B;
    // Each byte holds its own index, so a shifted or shortened copy shows.
    for (int i = 0; i < 80; ++i) r.wholeOnly[i] = uint8_t(i);
    r.pilotState = 3;
    r.byteC = 0x0C;
    r.flightSlot = 2;
    r.sideCode = 17;
    r.orderState = 2;
    const int32_t pending[7] = {5, 7, 0x301, -1, -1, -1, -1};
    const int32_t accepted[7] = {4, 7, 0x302, 0x303, -1, -1, -1};
    for (int i = 0; i < 7; ++i) {
        r.pendingOrders[i] = pending[i];
        r.acceptedOrders[i] = accepted[i];
    }
    r.stats[0][0] = 150;
    r.stats[0][6] = 1000;
    r.stats[0][14] = 150;
    r.stats[1][0] = -7;
    r.stats[1][36] = 5;
    r.stats[2][20] = 1;
    r.valueD = 0x0D;
    std::strcpy(r.name, "Pilot Seven");
    r.valueE = 0x0E;
    std::strcpy(r.secondText, "Second");
    r.valueF = 0x0F;
    r.blobLength = 3;
    const uint8_t blob[3] = {0xDE, 0xAD, 0xBE};
    std::memcpy(PilotBlob(&r), blob, 3);
}
