#pragma once
// Text from the network (player and map names, the score listener's answers) as it may go into
// a log line: a control character in it could forge a line of its own or drive the operator's
// terminal, so every byte below 0x20, DEL, the C1 controls (raw or as UTF-8) and the backslash
// are written as escapes ("\x0a", "\\"). Other bytes, UTF-8 letters among them, stay.
#include <string>
#include <string_view>

std::string LogText(std::string_view text);
