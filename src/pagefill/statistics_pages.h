// Page generators: The statistics, signal, load balancer and log views.
#pragma once

#include "page_context.h"

namespace zept::pagefill {

void logs(const TagTokens& tokens, PageContext& page);
void sms_stats(const TagTokens& tokens, PageContext& page);
void get_sms_stats(const TagTokens& tokens, PageContext& page);
void signal_display(const TagTokens& tokens, PageContext& page);
void totSentMsg(const TagTokens& tokens, PageContext& page);
void lb_ldjob_stats(const TagTokens& tokens, PageContext& page);

}  // namespace zept::pagefill
