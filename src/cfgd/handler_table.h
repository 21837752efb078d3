// The handler table: entry n serves grammar line n.
#pragma once

#include <array>
#include <cstddef>

#include "cfgd_context.h"

namespace zept::cfgd {

inline constexpr size_t kHandlerCount = 84;

struct HandlerEntry {
  const char* name;
  CommandHandler handler;
};

const std::array<HandlerEntry, kHandlerCount>& handler_table();

}  // namespace zept::cfgd
