// The receive-interface log writer shared by rxvault and pushpost.
//
// Its lines go out under the identity "boa" (facility local0), which the
// unit's log filing puts into /var/log/recv_api_live.log and
// /var/log/recv_api_fail.log; the identity is switched back to "recvapi"
// (facility user) after every entry. A text longer than 800 characters is
// also written in 800-character pieces, since the log files cut long lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zept {

enum class RecvLogKind {
  live_only = 0,
  live_and_fail = 1,
  fail_only = 2,
};

// The lines one entry produces, in order, without the identity switch
// (exposed for tests). `detail` may be empty.
std::vector<std::string> recv_interface_log_lines(std::string_view message, std::string_view detail,
                                                  RecvLogKind kind);

// Writes one entry: the message followed directly by the detail.
void write_recv_interface_log(std::string_view message, std::string_view detail, RecvLogKind kind);

}  // namespace zept
