/*
 * These generators have empty bodies: a tag that runs one of them adds no text to the page.
 */
#include "statistics_pages.h"

namespace zept::pagefill {

void logs(const TagTokens&, PageContext&) {}

void sms_stats(const TagTokens&, PageContext&) {}

void get_sms_stats(const TagTokens&, PageContext&) {}

void signal_display(const TagTokens&, PageContext&) {}

void totSentMsg(const TagTokens&, PageContext&) {}

void lb_ldjob_stats(const TagTokens&, PageContext&) {}

}  // namespace zept::pagefill
