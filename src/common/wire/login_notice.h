// The login notice formgate writes into the web server's named pipe
// /var/run/FIFO after a successful login: one 128-byte record holding the
// NUL-terminated text "login <id>", NUL-padded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zept {

inline constexpr size_t kLoginNoticeSize = 128;

std::string encode_login_notice(int32_t id);
// The id of one record; none when it is no login notice.
std::optional<int32_t> decode_login_notice(std::string_view record);

}  // namespace zept
