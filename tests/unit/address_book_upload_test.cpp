/*
 * Covers the way from an upload's content type to the row shown for it: the boundary is read from
 * the type, the body is cut into parts at that boundary, and the CSV row with the most cells is
 * chosen. Each stage is tested alone on literal input. A malformed body yields no result at all,
 * not the parts read so far.
 */
#include "upload_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zept::web {
namespace {

// The type and the parameter name match in any case, quotes around the value are dropped, and an
// empty boundary counts as none.
TEST(MultipartBoundary, OnlyFormDataWithABoundary) {
  struct Case {
    const char* type;
    std::optional<std::string> boundary;
  };
  const Case cases[] = {
      {"multipart/form-data; boundary=----WebKitFormBoundaryAb12", "----WebKitFormBoundaryAb12"},
      {"Multipart/Form-Data; BOUNDARY=\"x y\"", "x y"},
      {"multipart/form-data; charset=latin1; boundary=abc; x=1", "abc"},
      {"multipart/form-data", std::nullopt},
      {"multipart/form-data; boundary=", std::nullopt},
      {"application/x-www-form-urlencoded", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(multipart_boundary(c.type), c.boundary) << c.type;
}

// Builds a body with the boundary B7. The CR LF added after each part belongs to the next boundary
// line and is not part of the value.
std::string form(const std::vector<std::string>& parts) {
  std::string body;
  for (const std::string& part : parts) body += "--B7\r\n" + part + "\r\n";
  return body + "--B7--\r\n";
}

TEST(MultipartParts, FieldsAndAFileKeepTheirBytes) {
  // The file holds a line break, a lone boundary-like text and a CR LF at
  // its end: all of it is content.
  std::string csv = "a,\"b,c\",d\r\n--B7x\r\nlast\r\n";
  std::string body = form({"Content-Disposition: form-data; name=\"userid\"\r\n\r\n4242",
                           "Content-Disposition: form-data; name=\"csvfile\"; filename=\"book.csv\"\r\n"
                           "Content-Type: text/csv\r\n\r\n" + csv});
  // The CSV ends in its own CR LF and form() adds another, so exactly one may be stripped. "--B7x"
  // starts like a boundary line but does not end like one.
  auto parts = multipart_parts(body, "B7");
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "userid");
  EXPECT_FALSE((*parts)[0].file_name);
  EXPECT_EQ((*parts)[0].value, "4242");
  EXPECT_EQ((*parts)[1].name, "csvfile");
  EXPECT_EQ((*parts)[1].file_name, "book.csv");
  EXPECT_EQ((*parts)[1].value, csv);
}

TEST(MultipartParts, BrokenFormsAreRefused) {
  // The last ten bytes are the CR LF after the value and the closing line, so the cut body ends
  // right at the "1".
  const std::string good = form({"Content-Disposition: form-data; name=\"a\"\r\n\r\n1"});
  ASSERT_TRUE(multipart_parts(good, "B7"));
  const std::string cases[] = {
      "",
      "--other\r\n\r\n1\r\n--other--\r\n",                          // another boundary
      "--B7\r\nContent-Disposition: form-data; name=\"a\"\r\n1",      // no header end
      "--B7\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1",  // no closing boundary
      good.substr(0, good.size() - 10),                              // cut short
  };
  for (const std::string& body : cases) EXPECT_FALSE(multipart_parts(body, "B7")) << body;
  // A closing boundary alone is a valid form with no parts, which differs from a refused one.
  auto empty = multipart_parts("--B7--\r\n", "B7");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// Commas inside quotes do not separate cells, so the Carl row counts four. The result ends in a
// plain line feed whatever the input used, and blank lines give an empty string.
TEST(PreviewRow, TheFullestOfTheFirstLines) {
  struct Case {
    std::string csv;
    std::string row;
  };
  std::string many;
  // The row with four cells is the 26th line, and the one-cell lines before it tie, so the first
  // wins.
  for (int i = 0; i < 25; ++i) many += "x" + std::to_string(i) + "\n";
  many += "late,row,with,more\n";  // beyond the lines looked at
  const Case cases[] = {
      {"Firstname,Lastname,Description,Phone-Number\r\nAnna,Berg,,+4915\r\n",
       "Firstname,Lastname,Description,Phone-Number\n"},
      {"Anna,+4915\n\n  \nCarl,\"O, Neil\",+4916,desc\n", "Carl,\"O, Neil\",+4916,desc\n"},
      {"a,\"b,c\",d\ne,f,g\n", "a,\"b,c\",d\n"},  // equal cells: the first
      {"one line without end", "one line without end\n"},
      {"", ""},
      {"\r\n \n\t\n", ""},
      {many, "x0\n"},
      {std::string(2500, 'z') + "\n", std::string(kMaxCsvLine, 'z') + "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(preview_row(c.csv), c.row) << c.csv.substr(0, 60);
}

}  // namespace
}  // namespace zept::web
