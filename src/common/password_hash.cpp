#include "password_hash.h"

#include <crypt.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace zept {
namespace {

// crypt_data is large (tens of kilobytes): kept off the stack.
std::string crypt_with(const std::string& clear, const char* setting) {
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* hashed = crypt_rn(clear.c_str(), setting, data.get(), sizeof(crypt_data));
  // A failed hash starts with '*' (or is null with crypt_rn).
  if (hashed == nullptr || hashed[0] == '*' || hashed[0] == '\0') return "";
  return hashed;
}

bool same_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace

std::string hash_password(std::string_view clear) {
  // A NUL would cut the password short where crypt reads it.
  if (clear.find('\0') != std::string_view::npos) return "";
  char* salt = crypt_gensalt_ra("$y$", 0, nullptr, 0);
  if (salt == nullptr) return "";
  std::string hashed = crypt_with(std::string(clear), salt);
  std::free(salt);
  return hashed;
}

bool verify_password(std::string_view clear, std::string_view stored) {
  if (stored.empty() || stored[0] != '$' || clear.find('\0') != std::string_view::npos ||
      stored.find('\0') != std::string_view::npos) {
    return false;
  }
  std::string hashed = crypt_with(std::string(clear), std::string(stored).c_str());
  return !hashed.empty() && same_in_constant_time(hashed, stored);
}

}  // namespace zept
