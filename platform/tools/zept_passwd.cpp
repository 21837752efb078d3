// zept-passwd: prints the stored form of a password (the line a password
// file keeps), for the unit's factory defaults and for setting a password by
// hand. The password is the argument, or the first line of standard input
// (so it need not show in the process list).
//
//   zept-passwd admin
//   printf 'secret\n' | zept-passwd
#include <cstdio>
#include <iostream>
#include <string>

#include "password_hash.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: zept-passwd [PASSWORD]   (or the password on standard input)\n");
    return 2;
  }
  std::string clear;
  if (argc == 2) {
    clear = argv[1];
  } else if (!std::getline(std::cin, clear)) {
    std::fprintf(stderr, "zept-passwd: no password on standard input\n");
    return 2;
  }
  std::string stored = zept::hash_password(clear);
  if (stored.empty()) {
    std::fprintf(stderr, "zept-passwd: cannot hash the password\n");
    return 1;
  }
  std::printf("%s\n", stored.c_str());
  return 0;
}
