#include "startup_loaders.h"

namespace zept::msgcore {

// The address book store and the dialing settings fill these in.
void load_address_book_at_startup() {}
void read_dialing_limit_at_startup() {}

}  // namespace zept::msgcore
