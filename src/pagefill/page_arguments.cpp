/*
 * Finds a page's rule by searching the template path for the names in a fixed table, then joins as
 * many arguments as the rule takes into one blank-separated string. A "/sendmsg" path that matches
 * no rule only sets send_request. An unlisted page or an unfitting argument count leaves the text
 * empty.
 */
#include "page_arguments.h"

#include <initializer_list>

namespace zept::pagefill {
namespace {

// How many arguments a page takes: exactly `count`, or (at_least) the first
// `count` of `count` or more; `also_one` lets a page take exactly one as well.
struct ArgumentRule {
  std::initializer_list<const char*> pages;
  size_t count;
  bool at_least = false;
  bool trace = false;
  bool also_one = false;
};

// The values after the names are count, at_least, trace and also_one. "/viewGrp.html" thus takes
// the first two of two or more arguments, or a single one.
const ArgumentRule kRules[] = {
    {{"/dhcpRange.html"}, 2},
    {{"/vpnIkeEdit.html", "/vpnManualEdit.html", "/proxyURLEdit.html"}, 1},
    {{"/smsPhone.html"}, 3},
    {{"/viewPhoneBook.html", "/viewPhone.html", "/viewPhAuthusrs.html"}, 2, false, true},
    {{"/viewDescription.html", "/smsEditno.html"}, 1},
    {{"/viewGrp.html"}, 2, true, false, true},
    {{"/smsGroups.html", "/smsEditgrp.html"}, 2},
    {{"/smsUsers.html", "/smsIntlmsg.html"}, 1},
    {{"/netCellmodem.html", "/adminTools.html", "/statsLivelog.html", "/statsRecvlog.html",
      "/statsSendlog.html", "/statsSmsfaillog.html", "/lbdetails.html"},
     1, true},
    {{"/smsInbox.html"}, 2, true},
    {{"/smsSent.html", "/trigPreconfsms.html", "/viewPreconfsms.html", "/trigSms.html", "/trigPreconfedit.html",
      "/trigAuthlist.html", "/viewAuthlist.html"},
     1},
    {{"/statsAndLogsdhcpIPs.html"}, 3},
    {{"/trigTriggersedit.html", "/trigSmsedit.html", "/trigTriggers.html"}, 1},
    {{"/statsTextwell.html"}, 1, true},
};

const ArgumentRule* rule_for(const std::string& path) {
  for (const ArgumentRule& rule : kRules) {
    for (const char* page : rule.pages) {
      // The name may stand anywhere in the path, and the first match in table order wins. The
      // leading slash keeps a longer file name with the same ending from matching.
      if (path.find(page) != std::string::npos) return &rule;
    }
  }
  return nullptr;
}

}  // namespace

PageParameters page_parameters(const std::string& template_path, const std::vector<std::string>& arguments) {
  PageParameters parameters;
  if (template_path.find("/sendmsg") != std::string::npos && !rule_for(template_path)) {
    parameters.send_request = true;
    return parameters;
  }
  const ArgumentRule* rule = rule_for(template_path);
  if (rule == nullptr) return parameters;
  size_t taken = 0;
  if (rule->also_one && arguments.size() == 1) {
    taken = 1;
  } else if (rule->at_least ? arguments.size() >= rule->count : arguments.size() == rule->count) {
    taken = rule->count;
  }
  // Returning here keeps the text "" instead of a lone blank, and the trace flag off.
  if (taken == 0) return parameters;
  parameters.text.assign(1, ' ');
  for (size_t i = 0; i < taken; ++i) {
    // The 1 is for the blank after the argument: a first argument of 256 characters gives 1 + 256
    // + 1 = 258 and fits, 257 does not. Stopping, rather than skipping one, keeps the later
    // arguments from moving up a place.
    if (parameters.text.size() + arguments[i].size() + 1 > kMaxParameterString) break;
    parameters.text.append(arguments[i]).push_back(' ');
  }
  parameters.trace = rule->trace;
  return parameters;
}

}  // namespace zept::pagefill
