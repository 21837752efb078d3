// Splitting a received-message record into its fields with split_next,
// against a hand-written strstr loop over the same record.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "parsing.h"

namespace {

const std::string kRecord =
    "SMSG^|^+447700900123^|^26/12/20^|^10:11:12+04^|^Meeting moved to 3pm, see you there^|^0^|^";

void BM_split_next(benchmark::State& state) {
  std::string buffer;
  for (auto _ : state) {
    buffer = kRecord;
    char* position = nullptr;
    int fields = 0;
    // The first call gets the buffer, the later ones a null pointer and go on from the saved
    // position; a null result ends the loop.
    for (char* field = zept::split_next(buffer.data(), "^|^", &position); field;
         field = zept::split_next(nullptr, "^|^", &position))
      ++fields;
    benchmark::DoNotOptimize(fields);
  }
}
BENCHMARK(BM_split_next);

void BM_split_next_baseline(benchmark::State& state) {
  std::string buffer;
  for (auto _ : state) {
    // Refilled in each pass, because the loop below overwrites the separators with NULs.
    buffer = kRecord;
    int fields = 0;
    char* start = buffer.data();
    while (char* found = std::strstr(start, "^|^")) {
      *found = '\0';
      // Steps over the three-byte separator. The record ends with one, so its last field is
      // counted too, six in all.
      start = found + 3;
      ++fields;
    }
    benchmark::DoNotOptimize(fields);
  }
}
BENCHMARK(BM_split_next_baseline);

}  // namespace
