#pragma once
// Data files that cannot be used, each said once: on the standard error, and, where the player
// would otherwise face a black page, on the screen, so a missing or broken file has a reason the
// player can read. A file does not mend itself while the program runs, so its notice stays on the
// pages for the run; in flight it gives way, after a few seconds or at a key, so it does not
// stand over every later flight. Main thread, or under the engine lock.
#include <cstdint>
#include <string>
#include <vector>

// How long a notice stands over a flight, from the first frame of a flight it is drawn in.
inline constexpr uint32_t kFlightNoticeMs = 8000;

// "<file>: <problem>" on the standard error, the first time the file is reported; true then.
// The file is printed in the player's form (forward slashes, relative to the run tree) and
// named once whoever reports it (fileio_report_bad_path). With onScreen the line is also among
// the notices.
bool bad_data_report(const std::string& file, const std::string& problem, bool onScreen);
// A line already said elsewhere, shown among the notices; a line already shown is not shown
// twice.
void bad_data_show(const std::string& line);
// Lines the engine's readers report go among the notices too.
void bad_data_listen();
// The notices to draw, oldest first: on the pages every one; in flight those that have not
// given way yet.
std::vector<std::string> bad_data_notices(bool inFlight, uint32_t nowMs);
void bad_data_give_way();  // a key in flight: the notices over the flight go
void bad_data_forget();    // for tests: every file may be reported again, no notice stands
