/*
 * Copies a template to the page while replacing its tags and dropping the blocks meant for other
 * models. expand_template reads pieces with read_piece, asks model_block_kept about each STARTTAG
 * line and hands what remains to expand_line, which passes the text between two tildes to run_tag.
 * The runners append to the same page.out, so output order follows template order.
 */
#include "template_engine.h"

namespace zept::pagefill {

bool model_block_kept(std::string_view line, std::string_view model_text) {
  if (line.find("eightmodems") != std::string_view::npos) return model_text.rfind("ZTOCT-X", 0) == 0;
  if (line.find("fourmodems") != std::string_view::npos) return model_text.rfind("ZTQUA-X", 0) == 0;
  // A STARTTAG line that names neither kind of unit has its block dropped.
  return false;
}

namespace {

void run_tag(std::string_view tag, PageContext& page, const TagRunners& runners) {
  bool query = tag.rfind("get ", 0) == 0;
  bool generator = tag.rfind("webscript ", 0) == 0;
  if (!query && !generator) return;
  std::string text(tag);
  // The parameters are added whole or not at all: a 1000-character tag takes 23 more, but not 24.
  if (text.size() + page.parameters.size() <= kTagTextLimit) text += page.parameters;
  if (query) {
    if (runners.configuration_query) runners.configuration_query(text, page);
  } else if (runners.generator) {
    runners.generator(split_tag_tokens(text), page);
  }
}

// Reads one line in pieces of at most 254 characters; false at the end.
bool read_piece(std::istream& input, std::string& piece) {
  piece.clear();
  char c;
  // The size is tested before a character is taken, so the next one stays in the stream for the
  // following piece.
  while (piece.size() < kTemplateLinePiece && input.get(c)) {
    piece += c;
    if (c == '\n') return true;
  }
  return !piece.empty();
}

}  // namespace

void expand_line(std::string_view line, PageContext& page, const TagRunners& runners) {
  size_t position = 0;
  while (position < line.size()) {
    size_t open = line.find('~', position);
    if (open == std::string_view::npos) break;
    size_t close = line.find('~', open + 1);
    // A tilde without a partner is no tag; it is copied with the rest of the line.
    if (close == std::string_view::npos) break;
    page.out += line.substr(position, open - position);
    run_tag(line.substr(open + 1, close - open - 1), page, runners);
    position = close + 1;
  }
  page.out += line.substr(position);
}

void expand_template(std::istream& input, PageContext& page, const TagRunners& runners,
                     std::string_view model_text, const std::function<void(PageContext&)>& flush) {
  std::string piece;
  while (read_piece(input, piece)) {
    if (piece.find("STARTTAG") != std::string::npos && !model_block_kept(piece, model_text)) {
      bool found_end = false;
      while (read_piece(input, piece)) {
        if (piece.find("ENDTAG") != std::string::npos) {
          found_end = true;
          break;
        }
      }
      // A dropped block without an ENDTAG line runs to the end of the input, so nothing is left to
      // expand. Otherwise the piece now holds the ENDTAG line, which is expanded like any other.
      if (!found_end) break;
    }
    expand_line(piece, page, runners);
    if (flush) flush(page);
  }
}

}  // namespace zept::pagefill
