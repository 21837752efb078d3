// msgcore's readers of outside datagrams: the GUI port framing (length
// datagram, command cut, reply cut), the command table, the request name
// fields and the load balancer's LB_OK words.
// Input: the first byte picks the reader; the rest is the datagram, with a
// NUL separating a length datagram from its command.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gui_commands.h"
#include "request_name.h"
#include "transceiver_supervisor.h"
#include "wire/gui_frame.h"
#include "wire/job_reference.h"
#include "wire/lb_message.h"

using namespace zept;
using namespace zept::msgcore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      size_t split = input.find('\0');
      std::string_view length_bytes = input.substr(0, split);
      std::string_view command_bytes = split == std::string_view::npos ? "" : input.substr(split + 1);
      std::optional<size_t> length = decode_gui_length(length_bytes);
      if (!length) return 0;
      std::string command = decode_gui_command(command_bytes, *length);
      if (command.size() > *length || command.find('\0') != std::string::npos) __builtin_trap();
      GuiCommands commands;
      commands.add_prefix("send-sms", [](std::string_view c) {
        RequestCommand request = parse_request_command(c);
        JobNameFields fields = parse_job_name(request.path);
        if (fields.priority < 1 || fields.priority > 3) __builtin_trap();
        return std::string("OK");
      });
      commands.add_prefix("Dialout", [](std::string_view c) { return dialout_device(c); });
      commands.add_word("sms-jobs-cancel", [](std::string_view c) { return std::string(c); });
      std::string reply = encode_gui_reply(commands.dispatch(command));
      if (reply.size() > kGuiReplyLimit) __builtin_trap();
      break;
    }
    case 1: {
      LbMessage message = decode_lb_message(input);
      if (message.outcome && message.outcome->result) {
        if (message.outcome->result->size() > input.size()) __builtin_trap();
        decode_lb_slave_result(*message.outcome->result);
      }
      break;
    }
    default: {
      std::string device = dialout_device(input);
      if (!device.empty() && (device.find("/../") != std::string::npos || device.ends_with("/.."))) __builtin_trap();
      break;
    }
  }
  return 0;
}
