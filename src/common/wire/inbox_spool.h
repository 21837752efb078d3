// The inbox spool, /var/Inbox/spool: msgcore's copy of every received record
// it hands to rxvault (inbox_handover.h), kept until the inbox holds it, so
// that a message acknowledged to the network survives rxvault dying at any
// moment, even with hand-overs still unread in its socket.
//
//   msgcore  puts each record datagram (the record with its NUL) into a new
//            file before it sends the datagrams;
//   rxvault  stores the spooled records, oldest first, at its start and with
//            each hand-over it handles, and removes a file once the inbox
//            holds its record.
//
// A spooled record is named by a 16-digit sequence number, so the names sort
// in arrival order. It is written as "part-<number>" and renamed when whole:
// a reader never sees half a record. At most kInboxSpoolMaxFiles files are
// kept, so a long outage cannot fill the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zept {

inline constexpr std::string_view kInboxSpoolDir = "/var/Inbox/spool";
inline constexpr size_t kInboxSpoolMaxFiles = 1000;

enum class SpoolResult { spooled, full, failed };

// msgcore's side. The first use makes the directory, numbers on after the
// files already there and finishes the renames a crash interrupted.
class InboxSpoolWriter {
 public:
  explicit InboxSpoolWriter(size_t max_files = kInboxSpoolMaxFiles) : max_files_(max_files) {}

  // Puts one record datagram into a new file of the spool.
  SpoolResult add(std::string_view record_datagram);

 private:
  bool start();

  size_t max_files_;
  bool started_ = false;
  uint64_t next_number_ = 1;
};

// rxvault's side. The names of the spooled records, oldest first: regular
// files with a sequence name only.
std::vector<std::string> inbox_spool_names();

// The bytes of the spooled record `name`. False when it is gone, is not a
// regular file or is longer than a record datagram.
bool read_inbox_spool_record(std::string_view name, std::string& bytes);

void remove_inbox_spool_record(std::string_view name);

}  // namespace zept
