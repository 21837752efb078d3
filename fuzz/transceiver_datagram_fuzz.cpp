// The transceiver's datagrams over arbitrary bytes: what its command port
// reads and what msgcore reads of its reports. Neither reader may crash, and
// what the writers make must come back as it was written.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "wire/job_reference.h"
#include "wire/transceiver_command.h"
#include "wire/transceiver_report.h"

using namespace zept;

namespace {

// Unlike assert, this still stops the run when NDEBUG is defined.
void check(bool condition) {
  if (!condition) __builtin_trap();
}

void read_as_command_port(std::string_view bytes) {
  std::optional<TransceiverCommand> command = decode_transceiver_command(bytes);
  // Bytes that are no command are tried as a job reference; the result is dropped, since only a
  // crash would matter.
  if (!command) {
    decode_job_reference(bytes);
    return;
  }
  // Both parts are optional, so each is bounded only when present.
  if (command->signal_command) check(command->signal_command->size() <= kSignalCommandMaxLength);
  if (command->dialing_limit)
    check(*command->dialing_limit >= -1000000000 && *command->dialing_limit <= 1000000000);
}

void read_as_msgcore(std::string_view bytes) {
  classify_transceiver_report(bytes);
  decode_interface_outcome(bytes);
}

// The input as the argument of each writer.
void write_and_read_back(std::string_view bytes) {
  // The text ends at the first NUL; without one, find returns npos and the whole input is taken.
  std::string text(bytes.substr(0, bytes.find('\0')));
  std::string datagram = signal_strength_command(text);
  // The datagram has one fixed size, however short or long the text is.
  check(datagram.size() == kTransceiverCommandSize);
  std::optional<TransceiverCommand> command = decode_transceiver_command(datagram);
  check(command && command->kind == TransceiverCommandKind::signal_command);
  // The text must come back unchanged only if it leaves more than 24 bytes of the datagram free,
  // keeps to the maximum length and contains AT or at. Mixed case such as At does not count. For
  // other texts only the kind is checked.
  bool fits = text.size() + 24 < kTransceiverCommandSize && text.size() <= kSignalCommandMaxLength;
  bool names_at = text.find("AT") != std::string::npos || text.find("at") != std::string::npos;
  if (fits && names_at) check(command->signal_command == text);

  // Three four-byte values at offsets 0, 4 and 8; memcpy reads them whatever the alignment of the
  // input.
  if (bytes.size() >= 12) {
    int32_t limit;
    uint32_t id;
    int32_t status;
    std::memcpy(&limit, bytes.data(), sizeof limit);
    std::memcpy(&id, bytes.data() + 4, sizeof id);
    std::memcpy(&status, bytes.data() + 8, sizeof status);
    // The remainder keeps the sign, so -2000000001 becomes -1, and the limit stays inside the
    // range checked in read_as_command_port.
    limit %= 1000000000;
    command = decode_transceiver_command(dialing_limit_command(limit));
    check(command && command->kind == TransceiverCommandKind::dialing_limit && command->dialing_limit == limit);

    std::string report = interface_outcome_report(id, status);
    check(classify_transceiver_report(report) == TransceiverReportKind::interface_outcome);
    std::optional<InterfaceOutcome> outcome = decode_interface_outcome(report);
    check(outcome && outcome->message_id == id && outcome->status == status);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  read_as_command_port(bytes);
  read_as_msgcore(bytes);
  write_and_read_back(bytes);
  return 0;
}
