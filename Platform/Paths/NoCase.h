#pragma once
// Case-blind comparison of ASCII names, as the Windows file system compares them.
#include <string_view>

bool paths_equal_no_case(std::string_view a, std::string_view b);
// Without regard to case first, then by bytes, so the order never depends on the system.
bool paths_less_no_case(std::string_view a, std::string_view b);
