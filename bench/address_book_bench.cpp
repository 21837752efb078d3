// The address book at its full size of 20,000 contacts against a
// std::multimap keyed by the case-folded name doing the same work: insert
// all, find each, the last page, first-page prefix searches, save, load,
// and the memory the contacts take.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "address_book.h"
#include "address_book_records.h"
#include "file_write.h"
#include "unit_files.h"

using namespace zept::msgcore;

namespace {

// A private unit root, set before anything asks for it.
struct BenchRoot {
  std::string path;
  // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
  // literal. The constructor runs during static initialisation, so ZEPT_ROOT points at the new
  // directory before main starts a benchmark.
  BenchRoot() {
    char dir[] = "/tmp/address_book_bench.XXXXXX";
    path = mkdtemp(dir);
    setenv("ZEPT_ROOT", path.c_str(), 1);
    std::filesystem::create_directories(path + "/var/AddressBook");
    std::filesystem::create_directories(path + "/var/run");
  }
  ~BenchRoot() { std::filesystem::remove_all(path); }
} bench_root;

struct Person {
  std::string name, number, description;
};

// Built once on the first call and shared by reference afterwards, so the book and the multimap
// get the same contacts in the same order. The seed is fixed, which makes the list the same in
// every run.
const std::vector<Person>& people() {
  static const std::vector<Person> list = [] {
    const char* first[] = {"Anna", "Ben", "Carla", "David", "Elif", "Farid", "Greta", "Hans",
                           "Ines", "Jonas", "Karin", "Lukas", "Maria", "Nils", "Olga", "Paul",
                           "Quentin", "Rosa", "Sven", "Tanja", "Uwe", "Vera", "Wolf", "Xenia",
                           "Yusuf", "Zoe", "aylin", "bernd", "chris", "dana"};
    const char* last[] = {"Mueller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer",
                          "Wagner", "Becker", "Schulz", "Hoffmann", "Koch", "Richter",
                          "Klein", "Wolf", "Schroeder", "Neumann", "Schwarz", "Braun",
                          "Zimmermann", "Krueger", "Hartmann", "Lange", "Werner", "Krause",
                          "Lehmann", "Koehler", "Maier", "Herrmann", "Walter", "Peters"};
    std::vector<Person> out;
    unsigned seed = 12345;
    for (int i = 0; out.size() < static_cast<size_t>(kMaxContacts); ++i) {
      // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is well defined and
      // repeatable.
      seed = seed * 1103515245u + 12345u;
      // The first name changes with each contact, the last name after every 30: i = 31 gives "Ben
      // Schmidt". That makes 900 different pairs before they repeat.
      std::string name = std::string(first[i % 30]) + " " + last[(i / 30) % 30];
      // With i = 900 the pair is "Anna Mueller" again and becomes "Anna Mueller 1", so no two
      // contacts share a full name.
      if (i >= 900) name += " " + std::to_string(i / 900);  // namesakes get a suffix
      // Gives a prefix from 150 to 179 and then seven digits, 1000000 to 9999999. The shift drops
      // the low bits of the seed, which repeat with short periods in a generator of this kind.
      std::string number = "+49" + std::to_string(150 + seed % 30) + std::to_string(1000000 + (seed >> 8) % 9000000);
      out.push_back({name, number, i % 3 ? "" : "customer since 2019"});
    }
    return out;
  }();
  return list;
}

// The baseline's keys and its lookups both have to pass through here, or equal names in different
// case would not meet. The cast to unsigned char keeps bytes above 127 from reaching fold_ascii as
// negative values.
std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(fold_ascii(static_cast<unsigned char>(c)));
  return out;
}

using Baseline = std::multimap<std::string, Person>;

// Refuses a contact whose folded name and number are both present already and returns false; the
// same name with another number is a further entry under that key.
bool baseline_insert(Baseline& map, const Person& p) {
  std::string key = folded(p.name);
  auto [lo, hi] = map.equal_range(key);
  for (auto it = lo; it != hi; ++it)
    if (it->second.number == p.number) return false;
  // Under one key the numbers stay ascending, as in the store.
  auto at = lo;
  while (at != hi && at->second.number < p.number) ++at;
  // For equal keys emplace_hint inserts just before the hint, which keeps the numbers in order:
  // "+491502" lands between "+491501" and "+491503". The comparison is by text, not by numeric
  // value. The key may be moved from here, since the iterators do not depend on it.
  map.emplace_hint(at, std::move(key), p);
  return true;
}

// Setup for the benchmarks that need a full book before their timed loop. The key mode is chosen
// before the first insert, and BM_load reloads in the same mode.
void fill(AddressBook& book) {
  book.load_from_text(KeyMode::by_name, "", "");
  for (const Person& p : people()) book.ab_insert(p.name, p.number, p.description);
}

Baseline filled_baseline() {
  Baseline map;
  for (const Person& p : people()) baseline_insert(map, p);
  return map;
}

void BM_insert_all(benchmark::State& state) {
  for (auto _ : state) {
    // The book is created and destroyed inside the loop, so freeing the contacts is part of the
    // measured time; the baseline does the same with its map.
    AddressBook book;
    for (const Person& p : people()) book.ab_insert(p.name, p.number, p.description);
    benchmark::DoNotOptimize(book.contact_count());
  }
}
BENCHMARK(BM_insert_all)->Unit(benchmark::kMillisecond);

void BM_insert_all_baseline(benchmark::State& state) {
  for (auto _ : state) {
    Baseline map;
    for (const Person& p : people()) baseline_insert(map, p);
    benchmark::DoNotOptimize(map.size());
  }
}
BENCHMARK(BM_insert_all_baseline)->Unit(benchmark::kMillisecond);

void BM_find_each(benchmark::State& state) {
  AddressBook book;
  fill(book);
  for (auto _ : state) {
    int found = 0;
    // The comparison binds tighter than +=, so each hit adds one.
    for (const Person& p : people()) found += book.find(p.name, p.number) != nullptr;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_find_each)->Unit(benchmark::kMillisecond);

void BM_find_each_baseline(benchmark::State& state) {
  Baseline map = filled_baseline();
  for (auto _ : state) {
    int found = 0;
    for (const Person& p : people()) {
      // Folding the name is timed here on purpose of the key type: the map can only be searched
      // with a folded key.
      auto [lo, hi] = map.equal_range(folded(p.name));
      for (auto it = lo; it != hi; ++it)
        if (it->second.number == p.number) {
          // baseline_insert lets a number appear once under a key, so there is nothing more to
          // find after the first match.
          ++found;
          break;
        }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_find_each_baseline)->Unit(benchmark::kMillisecond);

void BM_last_page(benchmark::State& state) {
  AddressBook book;
  fill(book);
  std::string out;
  for (auto _ : state) {
    // Clearing keeps the string's capacity, so later passes append without growing the buffer
    // again.
    out.clear();
    book.ab_list_page(19991, out);
    out += listing_trailer(book.contact_count());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_last_page)->Unit(benchmark::kMicrosecond);

void BM_last_page_baseline(benchmark::State& state) {
  Baseline map = filled_baseline();
  std::string out;
  for (auto _ : state) {
    out.clear();
    int position = 0;
    // A multimap cannot jump to a position, so the page is reached by walking from the start.
    // Positions count from 1: with 20,000 contacts, 19991 to 20000 are written, which is ten
    // records.
    for (auto it = map.begin(); it != map.end() && position < 20000; ++it) {
      ++position;
      if (position >= 19991)
        append_listing_record(out, it->second.name, it->second.number, it->second.description);
    }
    out += listing_trailer(static_cast<int>(map.size()));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_last_page_baseline)->Unit(benchmark::kMicrosecond);

const char* kPrefixes[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                           "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};

// First-page searches for every initial: together they walk every contact.
void BM_prefix_first_pages(benchmark::State& state) {
  AddressBook book;
  fill(book);
  std::string out;
  for (auto _ : state) {
    int total = 0;
    for (const char* prefix : kPrefixes) {
      out.clear();
      // The total is summed over the prefixes, while the listing text is dropped before the next
      // search.
      total += book.ab_prefix_list(prefix, 1, out).total;
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_prefix_first_pages)->Unit(benchmark::kMicrosecond);

void BM_prefix_first_pages_baseline(benchmark::State& state) {
  Baseline map = filled_baseline();
  std::string out;
  for (auto _ : state) {
    int total = 0;
    for (const char* prefix : kPrefixes) {
      out.clear();
      int n = 0;
      // Keys with a common prefix lie next to each other, so lower_bound finds the first one and
      // the walk ends at the first key that differs. The prefixes are compared as they stand with
      // folded keys.
      for (auto it = map.lower_bound(prefix); it != map.end() && it->first.starts_with(prefix); ++it) {
        // The count goes up before the test, so an eleventh match is still counted although only
        // ten are written.
        if (++n <= 10)
          append_listing_record(out, it->second.name, it->second.number, it->second.description);
      }
      total += n;
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_prefix_first_pages_baseline)->Unit(benchmark::kMicrosecond);

void BM_save(benchmark::State& state) {
  AddressBook book;
  fill(book);
  for (auto _ : state) benchmark::DoNotOptimize(book.ab_save());
}
BENCHMARK(BM_save)->Unit(benchmark::kMillisecond);

void BM_save_baseline(benchmark::State& state) {
  Baseline map = filled_baseline();
  for (auto _ : state) {
    std::vector<std::string> records;
    records.reserve(map.size());
    // The multimap holds no groups, so the last field of each record is left empty.
    for (const auto& [key, p] : map) records.push_back(saved_record(p.name, p.number, p.description, ""));
    sort_saved_records(records);
    std::string text;
    for (const auto& r : records) text += r;
    // A file name of its own keeps this text apart from the book that the load benchmarks read.
    benchmark::DoNotOptimize(zept::replace_file_whole("/var/AddressBook/Baseline_Book", text));
  }
}
BENCHMARK(BM_save_baseline)->Unit(benchmark::kMillisecond);

void BM_load(benchmark::State& state) {
  AddressBook book;
  fill(book);
  // The timed loop reads this file back, so the save has to come first. Reading the file is inside
  // the loop here and in the baseline.
  book.ab_save();
  for (auto _ : state) {
    std::string text = read_unit_file(paths::address_book).value_or("");
    book.load_from_text(KeyMode::by_name, "", text);
    benchmark::DoNotOptimize(book.contact_count());
  }
}
BENCHMARK(BM_load)->Unit(benchmark::kMillisecond);

void BM_load_baseline(benchmark::State& state) {
  AddressBook book;
  fill(book);
  book.ab_save();
  for (auto _ : state) {
    std::string text = read_unit_file(paths::address_book).value_or("");
    Baseline map;
    // The map has to own its strings, so each field of the record is copied into a new
    // std::string.
    parse_saved_records(text, [&](const SavedRecord& r) {
      baseline_insert(map, {std::string(r.key), std::string(r.value), std::string(r.description)});
    });
    benchmark::DoNotOptimize(map.size());
  }
}
BENCHMARK(BM_load_baseline)->Unit(benchmark::kMillisecond);

// Heap taken by 20,000 contacts (counter "heap_bytes").
void BM_memory(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    size_t before = mallinfo2().uordblks;
    auto* book = new AddressBook;
    for (const Person& p : people()) book->ab_insert(p.name, p.number, p.description);
    // Taken before the delete, while the contacts are still held. Each pass overwrites the figure,
    // so the counter shows the last one.
    bytes = mallinfo2().uordblks - before;
    delete book;
  }
  state.counters["heap_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_memory)->Unit(benchmark::kMillisecond);

void BM_memory_baseline(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    size_t before = mallinfo2().uordblks;
    auto* map = new Baseline;
    for (const Person& p : people()) baseline_insert(*map, p);
    bytes = mallinfo2().uordblks - before;
    delete map;
  }
  state.counters["heap_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_memory_baseline)->Unit(benchmark::kMillisecond);

}  // namespace
