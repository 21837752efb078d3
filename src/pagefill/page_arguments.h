// Which page arguments a page takes into its parameter string: chosen by the
// page name in the template path, with the argument counts each page expects.
#pragma once

#include <string>
#include <vector>

namespace zept::pagefill {

// The longest parameter string; arguments that would pass it are left out.
inline constexpr size_t kMaxParameterString = 258;

struct PageParameters {
  std::string text;          // " a b " form, "" when the count does not fit
  bool trace = false;        // the picker pages also trace it
  bool send_request = false; // a "/sendmsg" path: no template
};

// `arguments` are the page arguments (after the template path).
PageParameters page_parameters(const std::string& template_path, const std::vector<std::string>& arguments);

}  // namespace zept::pagefill
