// The international dialing settings: whether international numbers may be
// dialled and how many digits a destination may have. msgcore keeps the
// dialing limit it last told the transceivers; the file keeps the settings
// for the pages and for the transceivers' own start.
//
//   /var/config/international_dialing:
//     int-dialing=enable | int-dialing=disable
//     max-digits=<n>        (0: no limit)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zept::msgcore {

inline constexpr const char* kInternationalDialingFile = "/var/config/international_dialing";

// The dialing limit msgcore holds (0: no limit).
int& dialing_limit();

// The limit a start reads from the file (a unit path): 0 once a line holds
// "int-dialing=disable", else the number of the first line holding
// "max-digits"; 0 for a missing file.
int read_dialing_limit(std::string_view path = kInternationalDialingFile);

// What the last "get-sms international-dialing" read: "checked" or "" for
// "dialing", the number for "max-digits".
std::string& dialing_value();

// "get-sms international-dialing" with the field "dialing" or "max-digits".
// The value goes to dialing_value(); reading "dialing" while it is not
// enabled sets the limit to 0. "SUCCESS", or "ERROR" for another field.
std::string get_international_dialing(std::string_view fields);

// "add-sms international-dialing" with "dialing^|^enable|disable^|^" or
// "max-digits^|^<n>^|^": rewrites the file and the limit. The new limit when
// the file was rewritten; nothing for a missing file, a file that cannot be
// rewritten, or fields that are not one of the two forms.
std::optional<int> change_international_dialing(std::string_view fields);

}  // namespace zept::msgcore
