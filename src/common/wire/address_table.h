// The "name address mask" tables of the network settings: /var/config/interface
// (device, address, mask) and /var/config/networks with its running copy
// /var/run/networks (interface, network, mask). cfgd writes them; the pages
// read them.
#pragma once

#include <string>
#include <vector>

namespace zept {

struct AddressEntry {
  std::string name;
  std::string address;
  std::string mask;
};

// The line of an entry: the three words with one blank between them.
std::string encode_address_entry(const AddressEntry& entry);

// Every line of three or more words, comments and blank lines left out; empty
// when the file cannot be read.
std::vector<AddressEntry> read_address_table(const std::string& path);

}  // namespace zept
