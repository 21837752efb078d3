/*
 * Maps the name in a "webscript" tag to the function that writes its part of the page.
 * run_generator takes the name from the tag's tokens, find_tag looks it up in the table, and the
 * function found gets the same tokens and page. The table is the only link between names and
 * generators, so a new generator can be reached from a template only once it has an entry here. A
 * name that is not found writes nothing.
 */
#include "tag_table.h"

#include "model_tags.h"
#include "address_book_pages.h"
#include "message_pages.h"
#include "trigger_pages.h"
#include "statistics_pages.h"
#include "settings_pages.h"

namespace zept::pagefill {

// The table is built on the first call and lives until the program ends, so the entry pointers
// that find_tag hands out stay valid. Several names may share one generator, as the three
// phone_book_display names do; the generator can still tell them apart by token 1.
const std::vector<TagEntry>& tag_table() {
  // Compared in this order; "lb_ldjob_stats" also takes any longer name.
  static const std::vector<TagEntry> table = {
      {"networklist", networklist},
      {"servicelist", servicelist},
      {"service_type_array", service_type_array},
      {"admin_networks", admin_networks},
      {"admin_emailid", admin_emailid},
      {"interface", interface},
      {"interfacelist", interfacelist},
      {"networklist_wointerface", networklist_wointerface},
      {"confFileName", confFileName},
      {"get_csv_file", get_csv_file},
      {"get_csv_file_name", get_csv_file_name},
      {"modelno", modelno},
      {"model_info", model_info},
      {"interface_info", interface_info},
      {"product_info", product_info},
      {"system_info", system_info},
      {"admin_email_notify", admin_email_notify},
      {"logs", logs},
      {"redirect", redirect},
      {"ip-redirect", ip_redirect},
      {"http_access", http_access},
      {"phone_book", phone_book},
      {"allowednetworks", allowednetworks},
      {"phone_book_name", phone_book_name},
      {"international-dialing", international_dialing},
      {"auth_list_broadcast", auth_list_broadcast},
      {"phone_book_edit", phone_book_edit},
      {"sms_users", sms_users},
      {"group_list", group_list},
      {"group", group},
      {"phone_book_list", phone_book_list},
      {"phone_book_display", phone_book_display},
      {"phone_book_display_add", phone_book_display},
      {"phone_book_display_authusr", phone_book_display},
      {"sms_trigger_list", sms_trigger_list},
      {"edit_broadcast_trigger", edit_broadcast_trigger},
      {"group_display", group_display},
      {"get_cellModem", get_cellModem},
      {"get_adminModem", get_adminModem},
      {"get_sms_inbox", get_sms_inbox},
      {"get_sms_outbox", get_sms_outbox},
      {"auth_users_list", auth_users_list},
      {"pre_conf_sms", pre_conf_sms},
      {"edit_pre_conf_sms", edit_pre_conf_sms},
      {"action_triggers_list", action_triggers_list},
      {"sms_stats", sms_stats},
      {"get_sms_stats", get_sms_stats},
      {"signal_display", signal_display},
      {"totSentMsg", totSentMsg},
      {"pop_up_pre_conf_sms", pop_up_pre_conf_sms},
      {"csv_format_file", csv_format_file},
      {"csv_format_file_status", csv_format_file_status},
      {"disp_smssend", disp_smssend},
      {"disp_smsinbox", disp_smsinbox},
      {"disp_smsoutbox", disp_smsoutbox},
      {"pop_auth_list", pop_auth_list},
      {"check_user_level", check_user_level},
      {"disp_homepage", disp_homepage},
      {"disp_modem_index", disp_modem_index},
      {"disp_priority_options", disp_priority_options},
      {"disp_encoding_styles", disp_encoding_styles},
      {"edit_action_trigger", edit_action_trigger},
      {"lb_slave_config", lb_slave_config},
      {"existing_ips", existing_ips},
      {"lb_ldjob_stats", lb_ldjob_stats},
      {"get_prod_variant", get_prod_variant},
      {"get_spec_prod_variant", get_spec_prod_variant},
      {"display_recvapi_state", display_recvapi_state},
  };
  return table;
}

const TagEntry* find_tag(std::string_view name) {
  for (const TagEntry& entry : tag_table()) {
    // Compares the characters of the whole name, so "group" does not match "group_list" and the
    // order of the entries does not change the result.
    if (name == entry.name) return &entry;
  }
  // Reached only when no entry matches exactly. A name such as "lb_ldjob_stats2" begins with the
  // known one and gets its entry; the entry is searched for by name, so it may move within the
  // table.
  if (name.rfind("lb_ldjob_stats", 0) == 0) {
    for (const TagEntry& entry : tag_table()) {
      if (std::string_view(entry.name) == "lb_ldjob_stats") return &entry;
    }
  }
  return nullptr;
}

void run_generator(const TagTokens& tokens, PageContext& page) {
  const TagEntry* entry = find_tag(token_at(tokens, 1));
  // The generator receives all the tokens, including the name, which is why arguments start at
  // token 2.
  if (entry != nullptr) entry->generator(tokens, page);
}

}  // namespace zept::pagefill
