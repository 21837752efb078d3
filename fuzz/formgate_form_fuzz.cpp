// A posted body of any bytes: the first byte chooses the announced length's
// relation to the body, the rest is the body. The entries keep their limits,
// every value converts or is refused for each encoding, and no value put
// into an answer document can open or close a script.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "answer_page.h"
#include "form_decoding.h"
#include "send_form.h"

using namespace zept::formgate;

namespace {

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

void check_document(const std::string& page, const std::string& message) {
  AnswerContext context{77, message, page};
  std::string document = redirect_document(page, message, context);
  size_t scripts = message.find(':') != std::string::npos ? 2 : 1;
  if (count(document, "<script>") != scripts || count(document, "</script>") != scripts) std::abort();
  if (count(document, "<") != 2 * scripts + 6) std::abort();  // the document's own tags only
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t length = data[0] < 128 ? body.size() : body.size() * (data[0] - 126);
  std::istringstream in(body);
  PostedForm form = read_posted_form(in, length);
  if (form.entries.size() > kMaxFormEntries) std::abort();
  for (const FormEntry& entry : form.entries) {
    if (entry.name.find('\0') != std::string::npos || entry.value.find('\0') != std::string::npos) std::abort();
    for (int encoding = 0; encoding <= kHighestEncoding; ++encoding) {
      std::optional<std::string> text = prepare_text(entry.value, encoding);
      if (encoding >= 2 && text && text->size() % 4 != 0) std::abort();
    }
    check_document(entry.name, entry.value);
    std::string message;
    add_reply_to_message(message, entry.value);
    add_reply_to_message(message, entry.name);
    if (message.size() > kMaxMessage) std::abort();
    check_document(page_with_userid(entry.value, 77), final_message(entry.name, message));
  }
  return 0;
}
