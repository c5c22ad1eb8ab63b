/*
 * Runs one input through RunTableModel over an in-memory copy of the authored P-51 folder. The
 * authored texts are built once and kept, while the file source, work area, state and controls are
 * made anew for each input. The sub-steps reuse the very objects the load filled, so they run only
 * after it returns 0.
 */
#include "Tools/Fuzz/AeroTable/AeroTableFuzzInput.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include "Plugins/AeroTable/DescriptionSource.h"
#include "Plugins/AeroTable/TableModel.h"
#include "Tools/DataKit/AeroTableWriter.h"

namespace {

constexpr const char* kFiles[] = {
    "FM.dat",   "FM.icd",      "ENGINE.DAT", "PROFILE.TBL", "PROP.DAT", "PROPCT.TBL", "WING.DAT",
    "GEAR.DAT", "CONTACT.DAT", "LIFTIN.TBL", "MACH.TBL",    "ICE.TBL",  "FM.bdr"};

}  // namespace

void AeroTableFuzzOne(const uint8_t* data, size_t size) {
    if (size < 1) return;
    static const auto authored = AeroTableFiles(AircraftP51());
    cMemorySource files;
    for (const auto& [name, text] : authored) files.Put(name, text);
    // Thirteen names, so a first byte of 12 or 25 picks FM.bdr.
    const char* target = kFiles[data[0] % std::size(kFiles)];
    if (std::string(target) == "FM.bdr") files.Remove("FM.dat");
    // A one-byte input makes the target an empty file.
    files.Put(target, std::string(reinterpret_cast<const char*>(data + 1), size - 1));

    // The readers print their messages; the harness keeps its output quiet.
    auto af = std::make_unique<sAirframeData>();
    auto state = std::make_unique<sFlightState>();
    auto controls = std::make_unique<sFlightControls>();
    sTableWork work;
    if (RunTableModel(files, work, *controls, *state, *af, kModeLoad) != 0) return;
    for (int i = 0; i < 4; ++i) RunTableModel(files, work, *controls, *state, *af, kModeSubStep);
}
