// Big-endian integers in files and datagrams (the unit is big-endian).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zept {

inline void put_be32(unsigned char* out, uint32_t value) {
  out[0] = static_cast<unsigned char>(value >> 24);
  out[1] = static_cast<unsigned char>(value >> 16);
  out[2] = static_cast<unsigned char>(value >> 8);
  out[3] = static_cast<unsigned char>(value);
}

inline uint32_t get_be32(const unsigned char* in) {
  return (static_cast<uint32_t>(in[0]) << 24) | (static_cast<uint32_t>(in[1]) << 16) |
         (static_cast<uint32_t>(in[2]) << 8) | static_cast<uint32_t>(in[3]);
}

inline void put_be16(unsigned char* out, uint16_t value) {
  out[0] = static_cast<unsigned char>(value >> 8);
  out[1] = static_cast<unsigned char>(value);
}

inline uint16_t get_be16(const unsigned char* in) {
  return static_cast<uint16_t>((in[0] << 8) | in[1]);
}

inline void put_be32_signed(unsigned char* out, int32_t value) {
  put_be32(out, static_cast<uint32_t>(value));
}

inline int32_t get_be32_signed(const unsigned char* in) {
  return static_cast<int32_t>(get_be32(in));
}

// Appends a big-endian 32-bit integer to a byte string.
inline void append_be32(std::string& out, int32_t value) {
  unsigned char bytes[4];
  put_be32_signed(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), 4);
}

// Reads a big-endian 32-bit integer at `offset`; false when out of range.
inline bool read_be32(std::string_view bytes, size_t offset, int32_t& value) {
  if (offset > bytes.size() || bytes.size() - offset < 4) return false;
  value = get_be32_signed(reinterpret_cast<const unsigned char*>(bytes.data() + offset));
  return true;
}

// The 8-byte headers of the local sockets: two signed 32-bit big-endian
// integers (type and value, or status and length).
inline std::string encode_int_pair(int32_t first, int32_t second) {
  std::string out;
  append_be32(out, first);
  append_be32(out, second);
  return out;
}

// False unless `bytes` holds exactly the 8 bytes of such a header.
inline bool decode_int_pair(std::string_view bytes, int32_t& first, int32_t& second) {
  return bytes.size() == 8 && read_be32(bytes, 0, first) && read_be32(bytes, 4, second);
}

}  // namespace zept
