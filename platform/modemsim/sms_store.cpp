/*
 * Holds messages in a fixed number of optional slots and maps status and memory names to and from
 * values. Callers count slots from 1 and the vector from 0, so methods that take or return an
 * index shift it by one. Erasing empties a slot in place, which keeps the numbers of the other
 * messages stable.
 */
#include "sms_store.h"

#include <cctype>

namespace modemsim {

namespace {
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
// The position equals the MessageStatus value, so the order must follow that enum; status_text
// indexes with it.
constexpr const char* kStatusTexts[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT"};
}  // namespace

const char* status_text(MessageStatus status) { return kStatusTexts[static_cast<int>(status)]; }

std::optional<int> status_filter_from_text(std::string_view text) {
  for (int i = 0; i < 4; ++i)
    if (same_text(text, kStatusTexts[i])) return i;
  if (same_text(text, "ALL")) return 4;
  return std::nullopt;
}

const char* memory_name(Memory memory) { return memory == Memory::Sim ? "SM" : "ME"; }

std::optional<Memory> memory_from_name(std::string_view name) {
  if (same_text(name, "SM")) return Memory::Sim;
  if (same_text(name, "ME")) return Memory::Modem;
  return std::nullopt;
}

int MessageMemory::used() const {
  int count = 0;
  for (const auto& slot : slots_)
    if (slot) ++count;
  return count;
}

std::optional<int> MessageMemory::store(StoredMessage message) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i]) {
      slots_[i] = std::move(message);
      return static_cast<int>(i + 1);
    }
  }
  return std::nullopt;
}

// Null for an index out of range or an empty slot. The pointer stays good until that slot is
// erased or the memory cleared, as slots_ is not resized.
StoredMessage* MessageMemory::at(int index) {
  if (index < 1 || index > capacity() || !slots_[static_cast<size_t>(index - 1)]) return nullptr;
  return &*slots_[static_cast<size_t>(index - 1)];
}

bool MessageMemory::erase(int index) {
  if (!at(index)) return false;
  slots_[static_cast<size_t>(index - 1)].reset();
  return true;
}

void MessageMemory::clear() {
  for (auto& slot : slots_) slot.reset();
}

std::vector<int> MessageMemory::indexes() const {
  std::vector<int> out;
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i]) out.push_back(static_cast<int>(i + 1));
  return out;
}

}  // namespace modemsim
