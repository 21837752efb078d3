#include "port_conflict.h"

namespace zept::cfgd {

PortCheck check_port_conflict(const CommandWords&, const std::string&, const std::string&, bool) {
  return PortCheck::free;
}

}  // namespace zept::cfgd
