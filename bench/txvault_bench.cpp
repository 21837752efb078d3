// txvault storing 10,000 handed-over messages (record file read, size check,
// insert, record removal, count file) against raw SQLite inserts of the same
// rows; and one display page of a 10,000-row outbox against the bare query.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "datagram.h"
#include "wire/endpoints.h"
#include "wire/outbox_record.h"
#include "outbox_schema.h"
#include "outbox_store.h"
#include "requests.h"
#include "sqlite_db.h"
#include "unit_path.h"

namespace fs = std::filesystem;
using namespace zept::txvault;

namespace {

// Measures storing messages and showing a page of them, each against direct SQLite calls on the
// same database path. The store cases start every iteration from an empty database and prepare
// their input with the clock stopped. The display cases share one filled store, made on first use
// and kept open until the process ends. message() and entry_of() supply the rows for both sides,
// so a case and its baseline handle equal data.
constexpr int kMessages = 10000;

// A private unit root for the whole run.
struct BenchRoot {
  std::string path;
  BenchRoot() {
    // In memory when the host has it: the figure is txvault's own work, not
    // the disk's.
    const char* base = std::getenv("TMPDIR");
    // /dev/shm wins if it exists, then a TMPDIR that is set and not empty, then /tmp.
    std::string dir = fs::is_directory("/dev/shm") ? "/dev/shm" : base && *base ? base : "/tmp";
    std::string pattern = dir + "/zept-txvault-bench-XXXXXX";
    path = mkdtemp(pattern.data());
    setenv("ZEPT_ROOT", path.c_str(), 1);
    for (const char* dir : {"/var/Outbox", "/var/tmp", "/var/run"})
      fs::create_directories(path + dir);
  }
  ~BenchRoot() {
    std::error_code ignored;
    // The error code overload does not throw on a failed removal; an exception leaving a
    // destructor would end the process.
    fs::remove_all(path, ignored);
  }
};
const BenchRoot g_root;

zept::OutboxRecord message(int i) {
  zept::OutboxRecord r;
  // For i = 5 this gives ",+4477009100005,Friends"; the leading comma is part of the record's
  // form, and entry_of() cuts it off.
  r.recipients = ",+4477009" + std::to_string(100000 + i) + ",Friends";
  r.text = "Message number " + std::to_string(i) + ": the meeting moved to 3pm, it's in room 2";
  r.user = i % 3 == 0 ? "bob" : "admin";
  r.msgid = static_cast<uint32_t>(i);
  r.handler = i % 6;
  return r;
}

// Builds the row for a record in column order. The recipients must not be empty, because substr(1)
// throws on an empty string.
OutboxEntry entry_of(const zept::OutboxRecord& r, const std::string& d_time) {
  return {r.msgid,   r.user, r.recipients.substr(1), r.text, d_time, handler_label(r.handler),
          r.enc_type};
}

// The journal goes too, since SQLite takes a file of that name as belonging to the database beside
// it. full_store() holds a connection to this same path, so the store cases are registered ahead
// of the display cases.
void fresh_database() {
  fs::remove(g_root.path + std::string(kOutboxDatabase));
  fs::remove(g_root.path + std::string(kOutboxDatabase) + "-journal");
}

std::string fixed_time() { return "2026/12/20:10:11:12"; }

void BM_store_10000(benchmark::State& state) {
  std::vector<std::string> paths;
  for (int i = 0; i < kMessages; ++i) paths.push_back("/var/tmp/file" + std::to_string(i));
  for (auto _ : state) {
    state.PauseTiming();
    fresh_database();
    OutboxStore store;
    store.open();
    store.create_table();
    // Written again in every iteration, because storing a message removes its record file.
    for (int i = 0; i < kMessages; ++i) zept::write_outbox_record_file(paths[i], message(i));
    ServeContext context{store, -1, fixed_time};
    state.ResumeTiming();
    for (const std::string& path : paths) serve_add(context, path);
    benchmark::DoNotOptimize(store.total());
  }
}
BENCHMARK(BM_store_10000)->Unit(benchmark::kMillisecond);

void BM_store_10000_baseline(benchmark::State& state) {
  std::vector<OutboxEntry> entries;
  for (int i = 0; i < kMessages; ++i) entries.push_back(entry_of(message(i), fixed_time()));
  for (auto _ : state) {
    state.PauseTiming();
    fresh_database();
    zept::Database db;
    db.open(kOutboxDatabase);
    db.exec(outbox_create_sql(kOutboxTable));
    zept::Statement insert = db.prepare("insert into outbox values (?,?,?,?,?,?,?)");
    state.ResumeTiming();
    // No transaction is opened around the loop, so SQLite commits each row by itself.
    for (const OutboxEntry& e : entries) {
      insert.bind_all({e.msgid, std::string_view(e.user), std::string_view(e.sms_to),
                       std::string_view(e.sms_txt), std::string_view(e.d_time),
                       std::string_view(e.hdled), e.enc_type});
      insert.step();
      // A stepped statement must be reset before SQLite accepts new bindings for the next row.
      insert.reset();
    }
  }
}
BENCHMARK(BM_store_10000_baseline)->Unit(benchmark::kMillisecond);

// A 10,000-row outbox with distinct store times, made once.
OutboxStore& full_store() {
  static OutboxStore* store = [] {
    fresh_database();
    auto* made = new OutboxStore;
    made->open();
    made->create_table();
    // One transaction for all rows spares a commit per row while filling.
    made->database().exec("begin");
    for (int i = 0; i < kMessages; ++i) {
      char time[32];
      // The fields are zero-padded, so text order equals insertion order: i = 3599 gives day 01
      // and 00:59:59, i = 3600 gives day 02 and 01:00:00, and the last row, i = 9999, gives day 03
      // and 02:46:39.
      std::snprintf(time, sizeof time, "2026/12/%02d:%02d:%02d:%02d", 1 + i / 3600,
                    i / 60 / 60 % 24, i / 60 % 60, i % 60);
      made->insert(entry_of(message(i), time));
    }
    made->database().exec("commit");
    // Lets "order by d_time desc" walk an index instead of sorting the whole table, for the
    // baseline query as well.
    made->database().exec("create index if not exists idx on outbox (d_time)");
    return made;
  }();
  return *store;
}

void display_page(benchmark::State& state, const char* user, int64_t offset) {
  OutboxStore& store = full_store();
  zept::UniqueFd reply = zept::bind_unix_datagram(zept::endpoints::kOutboxPageReplySocket, true);
  zept::UniqueFd sender = zept::unbound_unix_datagram();
  ServeContext context{store, sender.get(), fixed_time};
  for (auto _ : state) {
    std::string page = serve_display(context, user, offset);
    zept::Datagram answer;
    // Taking the answer out each round keeps the reply socket's queue from filling up. This and
    // the unlink of the page file are inside the timing.
    zept::receive_datagram(reply.get(), 100, answer);
    ::unlink(zept::unit_path(page).c_str());
  }
}

// The same page as a bare query into memory: the count and the ten rows.
void display_page_baseline(benchmark::State& state, const char* user, int64_t offset) {
  zept::Database& db = full_store().database();
  // "admin" gets all rows, another user only their own. The queries bind the literal "bob", so the
  // case table can use just these two names.
  bool bob = std::string_view(user) != "admin";
  for (auto _ : state) {
    std::vector<std::string> rows;
    int64_t count = bob ? db.query_int("select count(*) from outbox where user = ?", {"bob"})
                        : db.query_int("select count(*) from outbox", {});
    auto take = [&](zept::Statement& row) {
      std::string joined;
      for (int c = 0; c < 7; ++c) joined += row.column_text(c) + "^|^";
      rows.push_back(joined);
      return true;
    };
    if (bob)
      db.run("select * from outbox where user = ? order by d_time desc limit 10 offset ?",
             {"bob", offset}, take);
    else
      db.run("select * from outbox order by d_time desc limit 10 offset ?", {offset}, take);
    benchmark::DoNotOptimize(count);
  }
}
// Named cases, each beside its baseline (scripts/bench pairs them by name).
const bool g_registered = [] {
  struct Case {
    const char* name;
    const char* user;
    int64_t offset;
  } cases[] = {{"BM_display_page_10000_admin_first", "admin", 0},
               {"BM_display_page_10000_bob_offset_3000", "bob", 3000},
               {"BM_display_page_10000_admin_last", "admin", 9990}};
  // bob owns every third message, 3334 in all, so offset 3000 still fills a page, i = 999 down to
  // 972. Offset 9990 reaches the ten oldest rows.
  for (const Case& c : cases) {
    // The case runs long after the local array is gone; c.user stays valid because it points to a
    // string literal.
    benchmark::RegisterBenchmark(c.name, display_page, c.user, c.offset);
    benchmark::RegisterBenchmark((std::string(c.name) + "_baseline").c_str(), display_page_baseline,
                                 c.user, c.offset);
  }
  // The value only gives the constant an initializer, which makes the registration run before
  // main().
  return true;
}();
}  // namespace
