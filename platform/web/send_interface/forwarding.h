// Handing an accepted request on to msgcore: through pagefill's "/sendmsg"
// forwarding, under a web session that the send interface keeps for itself
// in the session file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zept::sendapi {

// The session record of the send interface. Its user name holds a blank,
// which no login name can, so no web login ever replaces it; its address is
// empty, so no browser's page request ever matches it.
inline constexpr std::string_view kSessionUser = "send api";
inline constexpr std::string_view kSessionAddress = "";
// Session ids are at least this, as the web logins' are.
inline constexpr int32_t kLowestSessionId = 2985;

class SessionReservation {
 public:
  // The session id to forward under, added to the session file again when
  // the file lost it (emptied by an address change, say). None when the file
  // is full of web users or cannot be written.
  std::optional<int32_t> ensure();

 private:
  std::optional<int32_t> id_;
};

// Where accepted requests go.
class Forwarder {
 public:
  virtual ~Forwarder() = default;
  // Whether another request can be handed on now.
  virtual bool has_room() const = 0;
  // Hands the request file (a unit path) of kind `kind_word` ("api",
  // "api2", "api3") on under `session_id`; false when that could not start.
  virtual bool forward(std::string_view kind_word, const std::string& request_path, int32_t session_id) = 0;
};

// Runs "<root>/bin/pagefill /sendmsg <kind>*^*<request path> <session id>"
// for each request, without a shell and without waiting for it: pagefill
// waits for msgcore's reply, and other clients must not wait with it.
class PagefillForwarder : public Forwarder {
 public:
  // At most this many runs at once; more means msgcore is not answering.
  static constexpr size_t kMostRunning = 32;

  bool has_room() const override { return running_.size() < kMostRunning; }
  bool forward(std::string_view kind_word, const std::string& request_path, int32_t session_id) override;
  // Collects the runs that ended; logs those that failed.
  void reap();
  size_t running() const { return running_.size(); }

 private:
  std::set<pid_t> running_;
};

// The pagefill argument that names a request of `kind_word`: pagefill turns
// "*^*" into the blank that "send-sms api <path>" needs.
std::string forwarding_argument(std::string_view kind_word, const std::string& request_path);

}  // namespace zept::sendapi
