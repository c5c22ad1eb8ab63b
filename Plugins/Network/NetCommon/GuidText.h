#pragma once
// The text form in which MatchServer announces its session's instance GUID and the networker
// is given the one to join: 32 hexadecimal digits, no separators, no braces - the 32-bit part
// as 8 digits, the two 16-bit parts as 4 each, then the eight bytes as 2 each.
#include <optional>
#include <string>
#include <string_view>

#include "Include/Guid.h"

// Lower-case digits.
std::string GuidToHex32(const GUID& id);
// Exactly 32 digits of either case (the host upper-cases its command-line words); anything
// else gives nothing.
std::optional<GUID> GuidFromHex32(std::string_view text);
