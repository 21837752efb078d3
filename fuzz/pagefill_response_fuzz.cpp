// Any response file through its reader and the entry field split.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "unit_clients.h"

using namespace zept::pagefill;

namespace {
std::string root;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/pagefill-fuzz-XXXXXX";
  root = mkdtemp(pattern);
  setenv("ZEPT_ROOT", root.c_str(), 1);
  std::string run = root + "/var/run";
  std::system(("mkdir -p " + run).c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream file(root + "/var/run/RESPONSE_FILE", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ResponseFile response = read_response_file("/var/run/RESPONSE_FILE");
  size_t total = 0;
  for (const std::string& item : response.items) {
    total += item.size();
    for (const std::string& field : entry_fields(item)) total += field.size();
  }
  if (total > 2 * size + 16) __builtin_trap();
  return 0;
}
