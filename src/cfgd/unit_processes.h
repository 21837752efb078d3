// Finding a program of this unit among the running processes, as pidof
// does by name. In a unit root only the processes started for the same root
// (their ZEPT_ROOT) count, so that a unit never signals another unit's
// programs on the same host.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

namespace zept::cfgd {

// The live (not zombie) processes whose name is `name` and whose unit root
// is this process's, in /proc order.
std::vector<pid_t> unit_processes_named(std::string_view name);

}  // namespace zept::cfgd
