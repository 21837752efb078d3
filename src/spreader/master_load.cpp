/*
 * Turns the queue file's size and the modem flags into one load figure that can be compared with
 * the number of usable modems. Both are parameters, so measuring itself touches no file.
 */
#include "master_load.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "unit_path.h"

namespace zept::spreader {

MasterLoad measure_master_load(bool first_pass, int modem_count, const unsigned char* modem_bytes,
                               long queue_bytes) {
  MasterLoad result;
  if (first_pass) {
    result.available = modem_count;
  } else {
    for (int i = 0; i < modem_count; ++i) {
      // Compares with the character '1', not the number 1; without flag bytes no modem counts.
      if (modem_bytes && modem_bytes[i] == '1') ++result.available;
    }
  }
  if (!first_pass && result.available == 0) {
    result.load = kAllModemsDownLoad;
    return result;
  }
  // 10000 bytes give 3 units, below 4 modems; 13312 bytes give 4, which already counts as
  // overloaded.
  long units = queue_bytes > 0 ? queue_bytes / kLoadUnitBytes : 0;
  // The table keeps loads in 16 bits.
  result.load = units > 32767 ? 32767 : static_cast<int>(units);
  return result;
}

long job_queue_bytes() {
  struct stat info {};
  if (stat(unit_path(kJobQueueFile).c_str(), &info) != 0) return 0;
  return static_cast<long>(info.st_size);
}

std::optional<int> model_modem_count() {
  std::ifstream file(unit_path(kModelFile));
  if (!file) return 1;
  std::string line;
  std::getline(file, line);
  if (line.starts_with("ZTOCT-X")) return 8;
  if (line.starts_with("ZTQUA-X")) return 4;
  return std::nullopt;
}

}  // namespace zept::spreader
