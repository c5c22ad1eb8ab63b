#pragma once
// Data files that cannot be used, each said once: on the standard error, and, where the player
// would otherwise face a black page, on the screen, so a missing or broken file has a reason the
// player can read. A file does not mend itself while the program runs, so its notice stays for
// the run. Main thread, or under the engine lock.
#include <cstdint>
#include <string>
#include <vector>

// "<file>: <problem>" on the standard error, the first time the file is reported; true then.
// The file is printed in the player's form (forward slashes, relative to the run tree). With
// onScreen the line is also among the notices.
bool bad_data_report(const std::string& file, const std::string& problem, bool onScreen,
                     uint32_t nowMs);
// A line already said elsewhere, shown among the notices; a line already shown is not shown
// twice.
void bad_data_show(const std::string& line, uint32_t nowMs);
// The notices shown, oldest first (`nowMs` is kept for callers; no notice runs out).
std::vector<std::string> bad_data_notices(uint32_t nowMs);
void bad_data_forget();  // for tests: every file may be reported again
