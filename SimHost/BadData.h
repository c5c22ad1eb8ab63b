#pragma once
// Data files that cannot be used, each said once: on the standard error, and, where the player
// would otherwise face a black page, on the screen for a while, so a missing or broken file has
// a reason the player can read. Main thread, or under the engine lock.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kBadDataNoticeMs = 20000;

// "<file>: <problem>" on the standard error, the first time the file is reported; true then.
// With onScreen the line is also among the notices for kBadDataNoticeMs from `nowMs`.
bool bad_data_report(const std::string& file, const std::string& problem, bool onScreen,
                     uint32_t nowMs);
// A line already said elsewhere, shown among the notices for kBadDataNoticeMs from `nowMs`; a
// line still shown is shown on from `nowMs`, not twice.
void bad_data_show(const std::string& line, uint32_t nowMs);
// The notices still shown at `nowMs`, oldest first.
std::vector<std::string> bad_data_notices(uint32_t nowMs);
void bad_data_forget();  // for tests: every file may be reported again
