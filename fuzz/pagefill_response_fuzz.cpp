// Any response file through its reader and the entry field split.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "unit_clients.h"

using namespace zept::pagefill;

namespace {
std::string root;

void remove_root() { std::filesystem::remove_all(root); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In memory when the host has it: every run rewrites the file.
  std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/pagefill-fuzz-XXXXXX"
                                                                   : "/tmp/pagefill-fuzz-XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so it needs the string's own writable
  // buffer.
  root = mkdtemp(pattern.data());
  setenv("ZEPT_ROOT", root.c_str(), 1);
  std::filesystem::create_directories(root + "/var/run");
  // The string was constructed before this registration, so it is destroyed only after the handler
  // has run and can still be read there.
  std::atexit(remove_root);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    // The enclosing block closes the stream, which flushes the bytes before the reader opens the
    // file.
    std::ofstream file(root + "/var/run/RESPONSE_FILE", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ResponseFile response = read_response_file("/var/run/RESPONSE_FILE");
  size_t total = 0;
  for (const std::string& item : response.items) {
    total += item.size();
    for (const std::string& field : entry_fields(item)) total += field.size();
  }
  // Each item counts once whole and once through its fields, hence twice the input plus a small
  // allowance: 10 bytes may give at most 36.
  if (total > 2 * size + 16) __builtin_trap();
  return 0;
}
