// Page generators: The settings, network and system pages.
#pragma once

#include "page_context.h"

namespace zept::pagefill {

// These generators share one signature: the tag's tokens come in read-only, and the page context
// is passed by plain reference so that a generator can append to its output. Nothing is returned,
// so a caller gets no sign of whether anything was written.
void networklist(const TagTokens& tokens, PageContext& page);
void servicelist(const TagTokens& tokens, PageContext& page);
void service_type_array(const TagTokens& tokens, PageContext& page);
void admin_networks(const TagTokens& tokens, PageContext& page);
void admin_emailid(const TagTokens& tokens, PageContext& page);
void interface(const TagTokens& tokens, PageContext& page);
void interfacelist(const TagTokens& tokens, PageContext& page);
void networklist_wointerface(const TagTokens& tokens, PageContext& page);
void confFileName(const TagTokens& tokens, PageContext& page);
void interface_info(const TagTokens& tokens, PageContext& page);
void product_info(const TagTokens& tokens, PageContext& page);
void system_info(const TagTokens& tokens, PageContext& page);
void admin_email_notify(const TagTokens& tokens, PageContext& page);
void redirect(const TagTokens& tokens, PageContext& page);
void ip_redirect(const TagTokens& tokens, PageContext& page);
void http_access(const TagTokens& tokens, PageContext& page);
void allowednetworks(const TagTokens& tokens, PageContext& page);
void international_dialing(const TagTokens& tokens, PageContext& page);
void get_cellModem(const TagTokens& tokens, PageContext& page);
void get_adminModem(const TagTokens& tokens, PageContext& page);
void lb_slave_config(const TagTokens& tokens, PageContext& page);
void existing_ips(const TagTokens& tokens, PageContext& page);
// The form has no fields beyond those of the shared signature, so whatever settings a body needs
// must be read by the body itself or taken from the page context.
void display_recvapi_state(const TagTokens& tokens, PageContext& page);

}  // namespace zept::pagefill
