// The balancer's datagrams to msgcore (127.0.0.1:20207) and msgcore's
// answers, read on 127.0.0.1:20208.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "unique_fd.h"

namespace zept::spreader {

inline constexpr size_t kMsgcoreAnswerLimit = 128;

class MsgcoreLink {
 public:
  virtual ~MsgcoreLink() = default;
  // A message that needs no answer.
  virtual void tell(std::string_view text) = 0;
  // A message and its answer; none when none came within `unit_seconds`.
  virtual std::optional<std::string> ask(std::string_view text, double unit_seconds) = 0;
};

class UdpMsgcoreLink : public MsgcoreLink {
 public:
  // Binds 127.0.0.1:20208; valid() tells whether that worked.
  UdpMsgcoreLink();
  bool valid() const { return static_cast<bool>(fd_); }
  void tell(std::string_view text) override;
  std::optional<std::string> ask(std::string_view text, double unit_seconds) override;

 private:
  UniqueFd fd_;
};

}  // namespace zept::spreader
