/*
 * Checks that integers are stored with the most significant byte first and come back unchanged,
 * negative values included. The tests go from raw buffers to strings and then to the pair header
 * made of two such integers.
 */
#include "big_endian.h"

#include <gtest/gtest.h>

using namespace zept;

TEST(BigEndian, BytesAreMostSignificantFirst) {
  unsigned char bytes[4];
  put_be32(bytes, 0x01020304u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[3], 4);
  EXPECT_EQ(get_be32(bytes), 0x01020304u);
  put_be32_signed(bytes, -2);
  EXPECT_EQ(bytes[0], 0xff);
  EXPECT_EQ(bytes[3], 0xfe);
  EXPECT_EQ(get_be32_signed(bytes), -2);
  unsigned char two[2];
  put_be16(two, 0xabcd);
  EXPECT_EQ(two[0], 0xab);
  EXPECT_EQ(get_be16(two), 0xabcd);
}

TEST(BigEndian, StringAppendAndBoundedRead) {
  std::string header;
  append_be32(header, 1);
  append_be32(header, 300);
  ASSERT_EQ(header.size(), 8u);
  EXPECT_EQ(header, std::string("\0\0\0\x01\0\0\x01\x2c", 8));
  int32_t value = 0;
  EXPECT_TRUE(read_be32(header, 4, value));
  EXPECT_EQ(value, 300);
  // Offset 5 leaves three of the eight bytes, one too few for an integer. Offset 100 is past the
  // end and must be refused too.
  EXPECT_FALSE(read_be32(header, 5, value));
  EXPECT_FALSE(read_be32(header, 100, value));
}

TEST(BigEndian, IntPairHeadersAreExactlyEightBytes) {
  EXPECT_EQ(encode_int_pair(1, 300), std::string("\0\0\0\x01\0\0\x01\x2c", 8));
  int32_t first = 0, second = 0;
  EXPECT_TRUE(decode_int_pair(encode_int_pair(-3, 4095), first, second));
  EXPECT_EQ(first, -3);
  EXPECT_EQ(second, 4095);
  EXPECT_FALSE(decode_int_pair(std::string(7, '\0'), first, second));
  EXPECT_FALSE(decode_int_pair(std::string(9, '\0'), first, second));
}
