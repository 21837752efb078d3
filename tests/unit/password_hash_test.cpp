// The stored form of passwords: a salted one-way hash that verifies the
// password it was made from and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "password_hash.h"

namespace zept {
namespace {

TEST(PasswordHash, VerifiesOnlyItsOwnPassword) {
  std::string stored = hash_password("admin");
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.rfind("$y$", 0), 0u) << stored;
  EXPECT_EQ(stored.find("admin"), std::string::npos);
  // Fits "admin:%s:" and the "^|^" fields of the user file.
  EXPECT_EQ(stored.find_first_of(": \n^|"), std::string::npos) << stored;

  EXPECT_TRUE(verify_password("admin", stored));
  for (const char* other : {"", "Admin", "admin ", "admi", "adminadmin"}) {
    EXPECT_FALSE(verify_password(other, stored)) << other;
  }
}

TEST(PasswordHash, FreshSaltEachTime) {
  std::string first = hash_password("same");
  std::string second = hash_password("same");
  EXPECT_NE(first, second);
  EXPECT_TRUE(verify_password("same", first));
  EXPECT_TRUE(verify_password("same", second));
}

TEST(PasswordHash, EmptyPasswordStillHashes) {
  std::string stored = hash_password("");
  ASSERT_FALSE(stored.empty());
  EXPECT_TRUE(verify_password("", stored));
  EXPECT_FALSE(verify_password("x", stored));
}

TEST(PasswordHash, ClearOrBrokenStoredFormsMatchNothing) {
  std::string stored = hash_password("secret");
  // A file still holding a clear-text password must not let that text in.
  for (const std::string& bad : {std::string(""), std::string("secret"), std::string("*"),
                                 std::string("$y$"), stored.substr(0, stored.size() - 3)}) {
    EXPECT_FALSE(verify_password("secret", bad)) << bad;
  }
  EXPECT_FALSE(verify_password(std::string("secret\0x", 8), stored));
  EXPECT_TRUE(hash_password(std::string("a\0b", 3)).empty());
}

}  // namespace
}  // namespace zept
