#include "platform/desktop/text_layout.h"

#include <algorithm>

#include "engine/core/utf8.h"

namespace platform {

std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  char32_t cp;
  // One replacement per bad lead byte; the bytes after it are looked at afresh.
  for (std::size_t i = 0; i < s.size();) out.push_back(engine::utf8::next(s, i, cp) ? cp : 0xFFFD);
  return out;
}

namespace {

bool is_space(char32_t c) { return c == U' ' || c == U'\t'; }

struct Line {
  std::size_t begin = 0, end = 0;  // codepoints [begin, end), trailing spaces excluded
  float width = 0;
};

// Width of codepoints [begin, end) at size 1.
float measure(const std::u32string& text, std::size_t begin, std::size_t end,
              const GlyphMetrics& m) {
  float w = 0;
  for (std::size_t i = begin; i < end; ++i) {
    w += m.advance(text[i]);
    if (i + 1 < end) w += m.kerning(text[i], text[i + 1]);
  }
  return w;
}

std::size_t trim_end(const std::u32string& text, std::size_t begin, std::size_t end) {
  while (end > begin && is_space(text[end - 1])) --end;
  return end;
}

std::vector<Line> break_lines(const std::u32string& text, const GlyphMetrics& m, float max_width,
                              bool wrap) {
  std::vector<Line> lines;
  std::size_t start = 0;
  auto finish = [&](std::size_t end) {
    Line line{start, trim_end(text, start, end), 0};
    line.width = measure(text, line.begin, line.end, m);
    lines.push_back(line);
  };
  std::size_t i = 0;
  float width = 0;
  std::size_t last_break = std::string::npos;  // index after the last space run on this line
  while (i <= text.size()) {
    if (i == text.size() || text[i] == U'\n') {
      finish(i);
      if (i == text.size()) break;
      start = ++i;
      width = 0;
      last_break = std::string::npos;
      continue;
    }
    char32_t c = text[i];
    float advance = m.advance(c) + (i > start ? m.kerning(text[i - 1], c) : 0.0f);
    if (wrap && !is_space(c) && i > start && width + advance > max_width) {
      if (last_break != std::string::npos && last_break > start) {
        // Break between words: the word being written moves to the next line.
        finish(last_break);
        start = last_break;
        last_break = std::string::npos;
        width = measure(text, start, i, m);
        continue;
      }
      // A word longer than a whole line stays in one piece and runs past the box: a word cut
      // in two reads worse than one that is a little too wide.
    }
    width += advance;
    ++i;
    if (is_space(c) && (i == text.size() || !is_space(text[i]))) last_break = i;
  }
  return lines;
}

}  // namespace

TextBlock layout_text(std::string_view utf8, const GlyphMetrics& m, const TextStyle& style,
                      const engine::Rect& box) {
  TextBlock block;
  const std::u32string text = decode_utf8(utf8);
  const float size = style.size;
  if (size <= 0) return block;
  const float max_width = box.width / size;
  std::vector<Line> lines = break_lines(text, m, max_width, style.wrap);
  block.lines = static_cast<int>(lines.size());

  const float line_height = (m.ascent() - m.descent() + m.line_gap()) * style.line_spacing * size;
  const float first_height = (m.ascent() - m.descent()) * size;
  block.height = first_height + line_height * static_cast<float>(std::max(0, block.lines - 1));

  using engine::TextAnchor;
  const int column = static_cast<int>(style.alignment) % 3;  // left, centre, right
  const int row = static_cast<int>(style.alignment) / 3;     // upper, middle, lower
  const float top = box.y + box.height;
  float block_top = row == 0   ? top
                    : row == 1 ? box.y + (box.height + block.height) * 0.5f
                               : box.y + block.height;

  for (std::size_t l = 0; l < lines.size(); ++l) {
    const Line& line = lines[l];
    float width = line.width * size;
    block.width = std::max(block.width, width);
    float x = column == 0   ? box.x
              : column == 1 ? box.x + (box.width - width) * 0.5f
                            : box.x + box.width - width;
    float baseline = block_top - m.ascent() * size - line_height * static_cast<float>(l);
    for (std::size_t i = line.begin; i < line.end; ++i) {
      char32_t c = text[i];
      if (!is_space(c)) block.glyphs.push_back({c, {x, baseline}, static_cast<int>(l)});
      x += m.advance(c) * size;
      if (i + 1 < line.end) x += m.kerning(c, text[i + 1]) * size;
    }
  }
  return block;
}

}  // namespace platform
