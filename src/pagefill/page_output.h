// The output pieces every page generator shares: table rows and cells, the
// escapes for HTML and for script strings, a file shown inside PRE, the
// display forms of UCS-2 texts, and the page navigators.
#pragma once

#include <string>
#include <string_view>

namespace zept::pagefill {

// "<tr bgcolor=...>": odd rows grey, even rows white.
void print_row_start(std::string& out, int n);
// "<td id='td<row><column>' class=\"normal\"> text</td>" and the plain form;
// the text is written as given (escape it first).
void print_cell(std::string& out, int row, int column, std::string_view html);
void print_plain_cell(std::string& out, std::string_view html);

// Text for an HTML attribute value or element content: " & ' < > as
// entities, everything else as it is.
std::string html_escape(std::string_view text);
// Text inside a script string literal of either quote, itself inside an HTML
// page: quotes, backslash, '<', '>', '&' and control characters as \xHH, so
// the text can end neither the string nor the script element.
std::string script_string_escape(std::string_view text);

// "<PRE>\n", the file's lines escaped, "</PRE>\n"; nothing for a missing file.
void print_file_escaped(std::string& out, const std::string& unit_path);

// UCS-2 text as four hexadecimal digits per character (either case). A text
// that is not such hexadecimal is shown escaped as it stands.
std::string ucs2_to_html_references(std::string_view hex);  // "&#x0041;&#x0042;"
std::string ucs2_to_hex_values(std::string_view hex);       // "41;42"
std::string ucs2_to_decimal_values(std::string_view hex);   // "65;66"

// Pages put "*^*" where an argument holds a space.
std::string decode_space_marks(std::string_view text);

// "Page n of m" and the links to the other pages of a list of ten rows per
// page. `page` is the page file name ("smsPhone.html"); `extra` is the search
// text, group name or modem its links carry. Nothing for one page or less.
void print_page_navigator(std::string& out, const std::string& page, int start, int total, int user_id,
                          const std::string& extra);

// The short "Pages:" navigator of the pop-up pickers: 10 entries a page in
// blocks of 10 pages, or (entries_per_page 5) 5 a page in blocks of 5.
void print_page_links(std::string& out, const std::string& page, int user_id, int start, int total,
                      int entries_per_page = 10);

}  // namespace zept::pagefill
