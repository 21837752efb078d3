// Records of a fixed size whose fields sit at fixed offsets. A record is
// described once, as a table of fields; encode_fixed and decode_fixed both
// walk that table, so the writer and the reader cannot drift apart.
//
// Numbers are big-endian words of 1, 2 or 4 bytes; a number may fill only
// some bits of its word (`shift` is its lowest bit, `bits` its width), the
// other bits being zero. Texts are NUL-padded to their room (a text that
// fills it has no NUL). Bytes that no field covers are zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "big_endian.h"

namespace zept {

// A field of `Record`: a number member, or a member of one of the `Texts`
// types (std::string) for a record that has texts.
template <class Record, class... Texts>
struct FixedField {
  using Member = std::variant<uint32_t Record::*, int32_t Record::*, uint16_t Record::*, Texts Record::*...>;
  const char* name;
  size_t offset;
  size_t size;  // 1, 2 or 4 for a number; the room of a text
  Member member;
  unsigned shift = 0;
  unsigned bits = 0;  // 0: the whole word
};

namespace fixed_layout_detail {

template <class Record, class... Texts>
constexpr bool is_text(const FixedField<Record, Texts...>& field) {
  return field.member.index() >= 3;
}

constexpr uint32_t value_mask(unsigned bits) { return bits == 0 || bits >= 32 ? ~uint32_t{0} : (uint32_t{1} << bits) - 1; }

inline uint32_t get_word(const unsigned char* at, size_t size) {
  switch (size) {
    case 1: return at[0];
    case 2: return get_be16(at);
    default: return get_be32(at);
  }
}

inline void put_word(unsigned char* at, size_t size, uint32_t word) {
  switch (size) {
    case 1: at[0] = static_cast<unsigned char>(word); break;
    case 2: put_be16(at, static_cast<uint16_t>(word)); break;
    default: put_be32(at, word); break;
  }
}

}  // namespace fixed_layout_detail

// True when every field lies inside a record of `record_size` bytes, no two
// fields overlap and every number has a word size of 1, 2 or 4 with its
// bits inside the word: for a static_assert beside the table.
template <class Record, class... Texts, size_t N>
constexpr bool fixed_layout_is_sound(const FixedField<Record, Texts...> (&fields)[N], size_t record_size) {
  for (size_t i = 0; i < N; ++i) {
    const FixedField<Record, Texts...>& field = fields[i];
    if (field.size == 0 || field.offset + field.size > record_size) return false;
    if (!fixed_layout_detail::is_text(field)) {
      if (field.size != 1 && field.size != 2 && field.size != 4) return false;
      unsigned width = field.bits == 0 ? 8 * static_cast<unsigned>(field.size) - field.shift : field.bits;
      if (field.shift + width > 8 * field.size) return false;
    }
    for (size_t j = 0; j < i; ++j)
      if (field.offset < fields[j].offset + fields[j].size && fields[j].offset < field.offset + field.size)
        return false;
  }
  return true;
}

template <class Record, class... Texts, size_t N>
std::string encode_fixed(const Record& record, size_t record_size,
                         const FixedField<Record, Texts...> (&fields)[N]) {
  std::string out(record_size, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  for (const FixedField<Record, Texts...>& field : fields) {
    std::visit(
        [&](auto member) {
          const auto& value = record.*member;
          if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
            std::string_view text = std::string_view(value).substr(0, field.size);
            out.replace(field.offset, text.size(), text);
          } else {
            uint32_t word = (static_cast<uint32_t>(value) & fixed_layout_detail::value_mask(field.bits)) << field.shift;
            fixed_layout_detail::put_word(bytes + field.offset, field.size, word);
          }
        },
        field.member);
  }
  return out;
}

// False (and `record` unchanged) when fewer than `record_size` bytes are given.
template <class Record, class... Texts, size_t N>
bool decode_fixed(std::string_view bytes, size_t record_size, const FixedField<Record, Texts...> (&fields)[N],
                  Record& record) {
  if (bytes.size() < record_size) return false;
  const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
  Record decoded = record;
  for (const FixedField<Record, Texts...>& field : fields) {
    std::visit(
        [&](auto member) {
          auto& value = decoded.*member;
          using Value = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<Value, std::string>) {
            std::string_view text = bytes.substr(field.offset, field.size);
            value = std::string(text.substr(0, text.find('\0')));
          } else {
            uint32_t word = fixed_layout_detail::get_word(raw + field.offset, field.size);
            value = static_cast<Value>((word >> field.shift) & fixed_layout_detail::value_mask(field.bits));
          }
        },
        field.member);
  }
  record = std::move(decoded);
  return true;
}

}  // namespace zept
