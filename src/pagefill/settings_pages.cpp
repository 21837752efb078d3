/*
 * Gives these page generators empty bodies with one common signature. The tokens and the page
 * context are left unnamed because nothing reads them, so a call returns at once, adds nothing to
 * page.out and cannot fail.
 */
#include "settings_pages.h"

namespace zept::pagefill {

void networklist(const TagTokens&, PageContext&) {}

void servicelist(const TagTokens&, PageContext&) {}

void service_type_array(const TagTokens&, PageContext&) {}

void admin_networks(const TagTokens&, PageContext&) {}

void admin_emailid(const TagTokens&, PageContext&) {}

void interface(const TagTokens&, PageContext&) {}

void interfacelist(const TagTokens&, PageContext&) {}

void networklist_wointerface(const TagTokens&, PageContext&) {}

void confFileName(const TagTokens&, PageContext&) {}

void interface_info(const TagTokens&, PageContext&) {}

void product_info(const TagTokens&, PageContext&) {}

void system_info(const TagTokens&, PageContext&) {}

void admin_email_notify(const TagTokens&, PageContext&) {}

void redirect(const TagTokens&, PageContext&) {}

void ip_redirect(const TagTokens&, PageContext&) {}

void http_access(const TagTokens&, PageContext&) {}

void allowednetworks(const TagTokens&, PageContext&) {}

void international_dialing(const TagTokens&, PageContext&) {}

void get_cellModem(const TagTokens&, PageContext&) {}

void get_adminModem(const TagTokens&, PageContext&) {}

void lb_slave_config(const TagTokens&, PageContext&) {}

void existing_ips(const TagTokens&, PageContext&) {}

// Like its neighbours, this body leaves the page as it was. Naming the context parameter is needed
// before a body can write to page.out.
void display_recvapi_state(const TagTokens&, PageContext&) {}

}  // namespace zept::pagefill
