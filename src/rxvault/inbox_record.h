// The records that bring messages into the inbox: the received-message
// record msgcore forwards for every message (wire/received_message.h), and
// the records of the legacy smsinbox .dat files.
#pragma once

#include <optional>
#include <string_view>

#include "wire/received_message.h"

namespace zept::rxvault {

// One received message as the inbox stores it (the inbox stores modem + 1).
using InboxMessage = ReceivedRecord;

// Parses a legacy record "sender^|^date^|^time^|^text" (at least four
// fields; later ones are not part of the message) of 0-based modem `modem`;
// class 0.
std::optional<InboxMessage> parse_legacy_record(std::string_view record, int modem);

}  // namespace zept::rxvault
