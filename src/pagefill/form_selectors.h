// The selector rows the Send SMS page and the trigger edit forms share.
#pragma once

#include <string>
#include <string_view>

namespace zept::pagefill {

// A row "Priority" with the selector "priorityopt": 1 Low, 2 Normal, 3 High;
// any other number selects Normal.
void print_priority_row(std::string& out, int selected);

// A row "Encoding Type" with the selector "enctypes" (0 ASCII,
// 1 ExtendedASCII, 2 Unicode; `selected` above 2 selects Unicode), the empty
// span "enc" and the script call that fills it.
void print_encoding_row(std::string& out, int selected, std::string_view script_call);

}  // namespace zept::pagefill
