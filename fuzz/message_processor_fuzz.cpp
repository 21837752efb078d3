// Received messages and interface trigger requests through msgcore's
// message processor, as the network or an interface client may send them.
// The first byte chooses the path (datagram from the transceiver, "api2" or
// "api3" request) and whether a job is in progress; the rest is the text.
// Every input runs on fresh trigger tables and a small address book; the
// processor must never crash, and the address book keeps its limits.
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "address_book.h"
#include "api_status.h"
#include "broadcast_jobs.h"
#include "interface_triggers.h"
#include "job_queue.h"
#include "message_processor.h"
#include "trigger_records.h"

using namespace zept;
using namespace zept::msgcore;
namespace tr = zept::msgcore::trigger_records;

namespace {

class NoOutlets : public Outlets {
 public:
  // Both hand-overs report success, so code that sends through these outlets carries on as if the
  // data had been accepted, although nothing leaves the process.
  bool to_mlink(int, std::string_view) override { return true; }
  bool to_spreader(std::string_view) override { return true; }
};

class NoExpansion : public SendRequestExpander {
 public:
  // Conversion is refused every time and expansion yields a default-constructed result, so no
  // request text is turned into a distribution here.
  bool convert_request(const std::string&) override { return false; }
  ExpandResult expand_request(const std::string&, JobDestination) override { return {}; }
  void complete_distribution(int) override {}
  void discard_distribution() override {}
};

class NoStatus : public StatusRecorder {
 public:
  int set_status(uint32_t, int, const SlaveOutcome*) override { return 1; }
};

// The stream is a temporary that closes at the end of the statement, so the content is on disk
// before the caller's next step reads it. An existing file is replaced whole.
void write(const std::string& path, std::string_view content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Members are destroyed in reverse order: the processor goes before the queue and broadcast
// builder it was made from, and those go before the three stubs. Keep that order when adding
// members.
struct FuzzUnit {
  std::string root;
  NoOutlets outlets;
  NoExpansion expander;
  NoStatus status;
  std::unique_ptr<BroadcastBuilder> broadcasts;
  std::unique_ptr<JobQueue> queue;
  std::unique_ptr<MessageProcessor> processor;

  FuzzUnit() {
    char dir[] = "/tmp/message_processor_fuzz.XXXXXX";
    root = mkdtemp(dir);
    // This must come before the queue and processor are made, so that unit paths they look up fall
    // inside the scratch directory.
    setenv("ZEPT_ROOT", root.c_str(), 1);
    for (const char* sub : {"/var/run", "/var/tmp", "/var/config", "/var/Jobs", "/var/AddressBook"})
      std::filesystem::create_directories(root + sub);
    broadcasts = make_broadcast_builder(address_book());
    queue = std::make_unique<JobQueue>(QueueServices{outlets, expander, *broadcasts, status});
    queue->init_sqlite();
    processor = make_message_processor(ProcessorServices{*queue, *broadcasts, status});
  }
  ~FuzzUnit() { std::filesystem::remove_all(root); }

  // Rewrites the tables and the address book before each input, so changes made by one input do
  // not reach the next. The queue and processor are not rebuilt; they live on across inputs.
  void reset() {
    write(root + std::string(tr::kBroadcastTable),
          tr::frame_field_records({{"enc=0", "3", "MEET", "Meeting", "team]|[", "NO", ""},
                 {"enc=2", "1", "004d", "0041", "team]|[none]|[", "YES", "a]|[+49]|["}}));
    write(root + std::string(tr::kActionTable),
          tr::frame_field_records({{"enc=0", "ADDENTRY", "ADDENTRY", "NO"}, {"enc=0", "ADDGROUP", "ADDGROUP", "NO"},
                 {"enc=2", "0041", "ADDPRECONFSMS", "NO"}, {"enc=0", "DEL", "DELENTRY", "NO"},
                 {"enc=0", "DELGROUP", "DELGROUP", "YES"}}));
    write(root + std::string(tr::kAuthorisedList), tr::frame_field_records({{"Boss", "+4917"}}));
    std::filesystem::remove(root + std::string(tr::kPreconfTable));
    AddressBook& book = address_book();
    // Loading replaces the contents left by the previous input, so it has to precede the insert.
    // The group "team" is the one the broadcast rows above refer to.
    book.load_from_text(KeyMode::by_name, "team\n", "");
    Contact* ann = book.ab_insert("Ann", "222", "");
    if (ann) book.groups().group_append_member(1, ann);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzUnit unit;
  if (size == 0) return 0;
  unit.reset();
  // One byte sets two choices: the remainder by 3 picks the path and bit 0x10 the job flag. For
  // example, 0x01 is an "api2" request with no job, 0x10 (16, remainder 1) the same with a job in
  // progress, and 0x12 (18, remainder 0) a transceiver datagram with one.
  const uint8_t mode = data[0];
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  unit.queue->set_job_in_progress((mode & 0x10) != 0);
  switch (mode % 3) {
    case 0:
      unit.processor->process_from_mlink(classify_transceiver_report(text), text);
      break;
    default: {
      const std::string path = "/var/tmp/fuzzreq-7-0-2";
      // The file is written under the scratch root, while the command below carries the path
      // without it, as in "send-sms api2 /var/tmp/fuzzreq-7-0-2".
      write(unit.root + path, text);
      api_process_trigs(std::string("send-sms api") + (mode % 3 == 1 ? "2 " : "3 ") + path,
                        InterfaceTriggerServices{*unit.processor, *unit.queue, unit.status});
    }
  }
  if (address_book().contact_count() > kMaxContacts) abort();
  return 0;
}
