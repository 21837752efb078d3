// The send request readers: the text form, the binary form, and the whole
// conversion and expansion of a request file in a scratch unit root. The
// first byte picks the reader; the rest is its input.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "address_book.h"
#include "api_status.h"
#include "wire/job_file.h"
#include "wire/request_file.h"
#include "send_request.h"
#include "unit_path.h"

namespace fs = std::filesystem;
using namespace zept;
using namespace zept::msgcore;

namespace {

// Members are built in the order declared and destroyed in reverse, so the expander goes before
// the book and the recorder it was made from. Keep it last.
struct Scratch {
  AddressBook book;
  std::unique_ptr<StatusRecorder> status = make_status_recorder();
  std::unique_ptr<SendRequestExpander> expander;
  Scratch() {
    std::string pattern = (fs::exists("/dev/shm") ? "/dev/shm" : "/tmp") +
                          std::string("/sending-fuzz-XXXXXX");
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer.
    std::string dir = mkdtemp(pattern.data());
    for (const char *sub : {"/var/run", "/var/tmp", "/var/config"})
      fs::create_directories(dir + sub);
    setenv("ZEPT_ROOT", dir.c_str(), 1);
    std::string text;
    // Two contacts and a group holding both give the names and groups of a request something to
    // match.
    Contact *a = book.ab_insert("Ann", "+441", "");
    Contact *b = book.ab_insert("Bob", "+442", "");
    book.groups().group_create("g", {a, b}, text);
    expander = make_send_request_expander(book, *status);
  }
};

// Built on the first call, so runs that only use the other readers create no directory. Later runs
// in the process share the same root, which is why each has to tidy up after itself.
Scratch &scratch() {
  static Scratch s;
  return s;
}

// Compares numbers, names and encoding as well, which the text form check in the caller leaves
// out.
void check_round_trip(const SendRequest &request) {
  std::optional<SendRequest> again =
      decode_binary_request(encode_binary_request(request));
  if (!again || again->text != request.text ||
      again->numbers != request.numbers || again->names != request.names ||
      again->groups != request.groups || again->encoding != request.encoding)
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
  switch (data[0] % 3) {
  case 0: {
    // Only the first kRequestReadLimit bytes reach the parser; anything longer is cut.
    std::optional<SendRequest> request =
        parse_text_request(bytes.substr(0, kRequestReadLimit));
    if (request) {
      // What parses writes back to the same text form and fields.
      std::optional<SendRequest> again =
          parse_text_request(encode_text_request(*request));
      if (!again || again->text != request->text ||
          again->groups != request->groups)
        __builtin_trap();
      check_round_trip(*request);
      split_request_list(request->names, true);
    }
    break;
  }
  case 1: {
    std::optional<SendRequest> request = decode_binary_request(bytes);
    if (request) {
      // An item may be neither empty nor still contain the separator.
      for (std::string_view item : split_request_list(request->numbers))
        if (item.empty() || item.find("^|^") != std::string_view::npos)
          __builtin_trap();
    }
    break;
  }
  case 2: {
    Scratch &s = scratch();
    const std::string path = "/var/tmp/fuzz-7-0-2";
    {
      // The inner block closes the stream, and so flushes it, before the conversion opens the
      // file.
      std::ofstream out(unit_path(path), std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Conversion comes first, and a request it refuses is never expanded. Both calls take the path
    // without the root, while this code's own file access goes through unit_path.
    if (s.expander->convert_request(path)) {
      ExpandResult result =
          s.expander->expand_request("send-sms api " + path, JobDestination::transceiver);
      // Once converted, a request must yield a job file, and that file must decode.
      if (result.job_path.empty())
        __builtin_trap();
      std::ifstream in(unit_path(result.job_path), std::ios::binary);
      std::string job((std::istreambuf_iterator<char>(in)),
                      std::istreambuf_iterator<char>());
      if (!decode_job_file(job))
        __builtin_trap();
      unlink(unit_path(result.job_path).c_str());
    }
    // Nothing of the request stays behind, whatever it held.
    if (fs::exists(unit_path(path)) ||
        fs::exists(unit_path(kRequestScratchFile)))
      __builtin_trap();
    // Empties the directory so that files left by this input cannot change the result of the next
    // one.
    for (const auto &entry : fs::directory_iterator(unit_path("/var/tmp")))
      fs::remove(entry.path());
    break;
  }
  }
  return 0;
}
