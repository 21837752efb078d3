// Start-up steps that load the address book and the dialing settings.
#pragma once

namespace zept::msgcore {

// Loads the address book from /var/AddressBook (start variant).
void load_address_book_at_startup();
// Reads the dialing limit from /var/config/international_dialing.
void read_dialing_limit_at_startup();

}  // namespace zept::msgcore
