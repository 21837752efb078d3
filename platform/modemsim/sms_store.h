// The modem's two message memories, the SIM ("SM") and the modem's own
// memory ("ME"), each with numbered slots starting at 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sms_pdu.h"

namespace modemsim {

enum class MessageStatus { RecUnread = 0, RecRead = 1, StoUnsent = 2, StoSent = 3 };
const char* status_text(MessageStatus status);  // "REC UNREAD", ...
// Text-mode names and PDU-mode numbers; 4 / "ALL" means every status.
std::optional<int> status_filter_from_text(std::string_view text);

enum class Memory { Sim = 0, Modem = 1 };
const char* memory_name(Memory memory);  // "SM", "ME"
std::optional<Memory> memory_from_name(std::string_view name);

struct StoredMessage {
  MessageStatus status = MessageStatus::RecUnread;
  SmsDeliver message;
};

class MessageMemory {
 public:
  explicit MessageMemory(int capacity) : slots_(static_cast<size_t>(capacity)) {}
  int capacity() const { return static_cast<int>(slots_.size()); }
  int used() const;
  // The index of the lowest free slot the message went to, or nullopt when full.
  std::optional<int> store(StoredMessage message);
  StoredMessage* at(int index);
  bool erase(int index);
  void clear();
  // Indexes in use, in order.
  std::vector<int> indexes() const;

 private:
  std::vector<std::optional<StoredMessage>> slots_;
};

}  // namespace modemsim
