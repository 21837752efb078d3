/*
 * Works out the next message id from the status file, or from a separate note when that file has
 * no record, and writes that note.
 */
#include "message_ids.h"

#include "cli_common_api.h"
#include "file_write.h"
#include "whole_number.h"

namespace zept::sendapi {

uint32_t next_message_id(const ApiStatusFile& status_file) {
  if (std::optional<uint32_t> last = status_file.last_id()) return *last + 1;
  std::string text;
  uint32_t given = 0;
  // When the key cannot be read, `given` stays 0 and the first id is 1.
  if (cli_get_key_value(kLastMessageIdFile, "last-id", text) == 1) parse_whole_number(text, given);
  return given + 1;
}

bool remember_message_id(uint32_t id) {
  return replace_file_whole(kLastMessageIdFile, "last-id=" + std::to_string(id) + "\n");
}

}  // namespace zept::sendapi
