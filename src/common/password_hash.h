// The stored form of the unit's passwords (the administrator's in
// /var/config/password and the web users' in /var/config/user-sms): a
// one-way yescrypt hash with a fresh salt for each password, so equal
// passwords never give equal stored texts and a stolen file reveals none.
#pragma once

#include <string>
#include <string_view>

namespace zept {

// The stored form of `clear`; "" when no hash could be made (no salt from
// the system's random source, say). A stored form holds no ':', no blank and
// no "^|^", so it fits every password file's fields.
std::string hash_password(std::string_view clear);

// True when `clear` is the password of the stored form `stored`. An empty or
// malformed stored form matches nothing. The comparison takes the same time
// wherever the texts differ.
bool verify_password(std::string_view clear, std::string_view stored);

}  // namespace zept
