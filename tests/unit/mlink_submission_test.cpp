// Span headers, number editing and the other pure rules of sending.
#include <gtest/gtest.h>

#include "submission.h"
#include "wire/job_reference.h"

using namespace zept::mlink;

namespace {

TEST(MlinkSubmission, SpanHeaders) {
  EXPECT_EQ(span_header(0, 1, 3), "(1of3)");
  EXPECT_EQ(span_header(1, 2, 2), "(2of2)");
  EXPECT_EQ(span_header(2, 1, 3), "00280031006F006600330029");
  EXPECT_EQ(span_header(5, 2, 2), "00280032006F006600320029");
  // part numbers above 9 are not digits in the hexadecimal form
  EXPECT_EQ(span_header(2, 10, 12), "0028003a006F0066003c0029");
}

TEST(MlinkSubmission, EncodingRules) {
  EXPECT_EQ(encoding_rule(0).single_limit, 160);
  EXPECT_EQ(encoding_rule(0).span_length, 154);
  EXPECT_EQ(encoding_rule(1).single_limit, 140);
  EXPECT_EQ(encoding_rule(1).span_length, 134);
  EXPECT_EQ(encoding_rule(2).single_limit, 280);
  EXPECT_EQ(encoding_rule(2).span_length, 256);
  EXPECT_EQ(encoding_rule(7).span_length, 256);
}

TEST(MlinkSubmission, NumberEditing) {
  EXPECT_EQ(edit_number("+49 (170) 123-45"), "+4917012345");
  EXPECT_EQ(edit_number(" +1 2"), "+12");
  EXPECT_EQ(edit_number("12+34"), "1234");
  EXPECT_EQ(edit_number("abc"), "");
  EXPECT_EQ(count_digits("+4917012345"), 10);
}

TEST(MlinkSubmission, MungPlus) {
  std::string plus = "43", blank = "32", zero = "0", hex = "0x2A";
  EXPECT_EQ(mung_text("a+b\rc", nullptr), "a+b\nc");
  EXPECT_EQ(mung_text("a+b", &plus), "a+b");
  EXPECT_EQ(mung_text("a+b+", &blank), "a b ");
  EXPECT_EQ(mung_text("a+b", &zero), "a");
  EXPECT_EQ(mung_text("a+b", &hex), "a*b");
}

TEST(MlinkSubmission, PriorityAndInterfaceId) {
  struct Case {
    const char* path;
    bool is_api;
    int priority;
  };
  // Plain jobs name modem and priority, interface jobs message id, modem and
  // priority; a piece that is no priority of 1 to 3 leaves the default.
  const Case cases[] = {
      {"/var/tmp/fileAb12-0-3", false, 3},
      {"/var/tmp/fileAb12-0", false, 2},
      {"/var/tmp/fileAb12", false, 2},
      {"/var/tmp/fileAb12-0-3x", false, 2},
      {"/var/tmp/fileAb12-0-7", false, 2},
      {"/var/tmp/fileAb12-0- 3", false, 2},
      {"/var/tmp/fileAb12-0-0-2", false, 2},
      {"/var/tmp/fileAb12-77-0-1", true, 1},
      {"/var/tmp/fileAb12-77-0-3", true, 3},
      {"/var/tmp/fileAb12-77-0", true, 2},
      {"/var/tmp/fileAb12-0-3", true, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(job_priority(c.path, c.is_api), c.priority) << c.path;
  EXPECT_EQ(zept::parse_job_name("/var/tmp/fileAb12-77-0-1").message_id, 77u);
  EXPECT_EQ(zept::parse_job_name("/var/tmp/fileAb12").message_id, 0u);
}

}  // namespace
