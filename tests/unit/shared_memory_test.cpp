/*
 * Checks that handles opened with the same key share one memory, that the caller learns whether a
 * segment was new, and that a moved handle takes the segment with it. System V segments can
 * outlive their process, so each test removes the one it made.
 */
#include "shared_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace zept;

// Keys unique to this test process, so parallel runs never meet.
static key_t test_key(int n) { return static_cast<key_t>(0x7a000000 + (getpid() % 0xffff) * 16 + n); }

TEST(SharedMemory, CreateOrReuseTellsWhichHappened) {
  key_t key = test_key(1);
  bool created = false;
  SharedSegment first = SharedSegment::create_or_reuse(key, 8, 0666, &created);
  ASSERT_TRUE(first.valid());
  EXPECT_TRUE(created);
  // The mark shows that the second call reuses the memory as it is and does not clear it.
  first.bytes()[0] = '1';
  SharedSegment second = SharedSegment::create_or_reuse(key, 8, 0666, &created);
  ASSERT_TRUE(second.valid());
  EXPECT_FALSE(created);
  EXPECT_EQ(second.bytes()[0], '1');

  SharedSegment reader = SharedSegment::attach(key, 8, true);
  ASSERT_TRUE(reader.valid());
  EXPECT_EQ(reader.bytes()[0], '1');
  EXPECT_TRUE(first.remove());
}

TEST(SharedMemory, AttachWithoutSegmentFailsAndMovesKeepOwnership) {
  EXPECT_FALSE(SharedSegment::attach(test_key(2), 8, false).valid());
  SharedSegment made = SharedSegment::create(test_key(3), 18, 0777);
  ASSERT_TRUE(made.valid());
  SharedSegment moved = std::move(made);
  EXPECT_FALSE(made.valid());
  ASSERT_TRUE(moved.valid());
  EXPECT_EQ(moved.size(), 18u);
  EXPECT_TRUE(moved.remove());
  moved.detach();
  EXPECT_FALSE(moved.valid());
}
