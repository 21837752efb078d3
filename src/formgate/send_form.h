// The Send SMS form: the posted text and recipients become a request file
// of "send-sms" (message id 0, modem 0, the chosen priority), which msgcore
// reads and deletes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "form_decoding.h"

namespace zept::formgate {

// Where request files are made; the name ends "-0-0-<priority>".
inline constexpr const char* kRequestNameTemplate = "/var/tmp/smsreqXXXXXX";
// The encodings the form offers: 0 GSM text, 1 8-bit text, 2 UCS-2 codes in
// hexadecimal, 3 in decimal, 4 and up text with "&#N;" references.
inline constexpr int kHighestEncoding = 6;

// The text as the request carries it: as typed for encodings 0 and 1, else
// four lowercase hexadecimal digits per UCS-2 unit (a character beyond
// U+FFFF takes a surrogate pair). Carriage returns are dropped first. None
// when a code is no character.
std::optional<std::string> prepare_text(std::string_view text, int encoding);

// Writes the request of a Send SMS form posted by `userid` and sends
// "send-sms <path>". "" when it went to msgcore, else the message (with
// "ERROR:") for the user; a refused form writes nothing.
std::string send_form(const std::vector<FormEntry>& entries, int userid, const CommandSender& send);

}  // namespace zept::formgate
