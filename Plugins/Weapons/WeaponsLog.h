#pragma once
// The log of names the data asked for and nobody had.

// Appends "<prefix><name>\n" to the log file. Names may come from other machines: the name is
// cut and cleaned of control characters, and the process writes a bounded number of lines.
void WeaponsLogUnknown(const char* prefix, const char* name);
// Tests only: the number of lines written so far back to 0.
void WeaponsLogReset();
