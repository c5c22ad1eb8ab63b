#pragma once
// Text from the network (player and map names, the score listener's answers) as it may go into
// a log line: a control character in it could forge a line of its own or drive the operator's
// terminal, and a bidirectional control could show a line other than it is. So every byte below
// 0x20, DEL, the C1 controls, the bidirectional embeddings, overrides and isolates (U+202A to
// U+202E, U+2066 to U+2069), every byte that is not part of well-formed UTF-8 (overlong forms
// and surrogates included) and the backslash are written as escapes ("\x0a", "\xe2\x80\xae",
// "\\"). Well-formed UTF-8 letters stay.
#include <string>
#include <string_view>

std::string LogText(std::string_view text);
