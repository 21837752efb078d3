#include "startup_loaders.h"

#include "address_book.h"
#include "dialing_settings.h"

namespace zept::msgcore {

// Unpacks /var/AddressBook.tar (an archive tar cannot unpack is kept aside,
// not lost), makes sure /var/AddressBook and Address_Book exist, empties the
// loading marker, then loads the saved contacts and groups.
void load_address_book_at_startup() { ab_startup_restore(); }

// The limit the transceivers are told until a GUI command changes it.
void read_dialing_limit_at_startup() { dialing_limit() = read_dialing_limit(); }

}  // namespace zept::msgcore
