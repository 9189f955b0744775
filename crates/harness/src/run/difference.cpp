// Where two compared values differ, for the failures that show it: texts by
// their first differing character and their lines, as `diff -u` shows them;
// floating-point numbers by the units in the last place between them.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/compare.hpp"
#include "harness/detail/messages.hpp"

namespace harness::detail {
namespace {

// Texts up to this long show whole; a longer one shows this many bytes each
// side of its first difference.
constexpr std::size_t whole_text = 200;
constexpr std::size_t context_bytes = 40;
// Where one line up to this long differs is plain to see; a longer one says
// the column.
constexpr std::size_t short_text = 40;
// Lines of context around each changed stretch of a line diff.
constexpr std::size_t context_lines = 3;
// Above this many cells the line diff does not look for common lines inside
// the changed stretch, and shows it removed and added whole.
constexpr std::size_t diff_cells = 4'000'000;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

// `text` escaped as quote() escapes it, without the quotation marks.
std::string escaped(std::string_view text) {
  std::string quoted = quote(text);
  return quoted.substr(1, quoted.size() - 2);
}

// The text as a failure shows it: whole when short, else the bytes around
// `at`, cut at character boundaries, with "..." for what is left out.
std::string shown_text(std::string_view text, std::size_t at) {
  if (text.size() <= whole_text) return quote(text);
  std::size_t start = at > context_bytes ? at - context_bytes : 0;
  while (start > 0 && is_continuation(text[start])) --start;
  std::size_t end = std::min(text.size(), at + context_bytes);
  while (end < text.size() && is_continuation(text[end])) ++end;
  std::string out = start > 0 ? "..." : "";
  out += quote(text.substr(start, end - start));
  if (end < text.size()) out += "...";
  return out;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

struct DiffLine {
  char kind;  // ' ', '-' or '+'
  std::string_view text;
  std::size_t left_line;   // the line of the left text it follows or is, from 0
  std::size_t right_line;  // likewise of the right
};

// The lines of both texts as one sequence of kept, removed and added lines.
std::vector<DiffLine> line_edits(const std::vector<std::string_view>& left,
                                 const std::vector<std::string_view>& right) {
  std::size_t prefix = 0;
  while (prefix < left.size() && prefix < right.size() && left[prefix] == right[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < left.size() - prefix && suffix < right.size() - prefix &&
         left[left.size() - 1 - suffix] == right[right.size() - 1 - suffix])
    ++suffix;
  const std::size_t n = left.size() - prefix - suffix;
  const std::size_t m = right.size() - prefix - suffix;
  std::vector<DiffLine> edits;
  edits.reserve(left.size() + right.size());
  for (std::size_t i = 0; i < prefix; ++i) edits.push_back({' ', left[i], i, i});
  // Longest common subsequence of the middle, by lengths of the suffixes.
  std::vector<std::uint32_t> common;
  const bool search = n * m <= diff_cells;
  if (search) {
    common.assign((n + 1) * (m + 1), 0);
    for (std::size_t i = n; i-- > 0;) {
      for (std::size_t j = m; j-- > 0;) {
        common[i * (m + 1) + j] = left[prefix + i] == right[prefix + j]
                                      ? common[(i + 1) * (m + 1) + j + 1] + 1
                                      : std::max(common[(i + 1) * (m + 1) + j], common[i * (m + 1) + j + 1]);
      }
    }
  }
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    if (search && i < n && j < m && left[prefix + i] == right[prefix + j]) {
      edits.push_back({' ', left[prefix + i], prefix + i, prefix + j});
      ++i;
      ++j;
    } else if (i < n && (j == m || !search || common[(i + 1) * (m + 1) + j] >= common[i * (m + 1) + j + 1])) {
      edits.push_back({'-', left[prefix + i], prefix + i, prefix + j});
      ++i;
    } else {
      edits.push_back({'+', right[prefix + j], prefix + i, prefix + j});
      ++j;
    }
  }
  for (std::size_t k = 0; k < suffix; ++k) edits.push_back({' ', left[prefix + n + k], prefix + n + k, prefix + m + k});
  return edits;
}

// "start,count" of a hunk's side, as diff -u numbers it.
std::string hunk_range(std::size_t start, std::size_t count) {
  std::string out = std::to_string(count == 0 ? start : start + 1);
  if (count != 1) out += "," + std::to_string(count);
  return out;
}

// The hunks of a line diff, each line indented by two spaces.
std::string line_diff(std::string_view left, std::string_view right) {
  const std::vector<DiffLine> edits = line_edits(lines_of(left), lines_of(right));
  std::string out;
  std::size_t at = 0;
  while (at < edits.size()) {
    while (at < edits.size() && edits[at].kind == ' ') ++at;
    if (at == edits.size()) break;
    // A hunk: from context_lines before this change to context_lines after
    // the last change that lies within 2 * context_lines of the one before.
    const std::size_t start = at > context_lines ? at - context_lines : 0;
    std::size_t end = at;
    std::size_t last_change = at;
    while (end < edits.size() && end - last_change <= 2 * context_lines) {
      if (edits[end].kind != ' ') last_change = end;
      ++end;
    }
    end = std::min(edits.size(), last_change + 1 + context_lines);
    std::size_t left_count = 0;
    std::size_t right_count = 0;
    for (std::size_t k = start; k < end; ++k) {
      if (edits[k].kind != '+') ++left_count;
      if (edits[k].kind != '-') ++right_count;
    }
    out += "\n  @@ -" + hunk_range(edits[start].left_line, left_count) + " +" +
           hunk_range(edits[start].right_line, right_count) + " @@";
    for (std::size_t k = start; k < end; ++k) {
      out += "\n  ";
      out += edits[k].kind;
      out += escaped(edits[k].text);
    }
    at = end;
  }
  return out;
}

template <class Float, class Bits>
std::uint64_t distance_of(Float left, Float right) {
  if (left != left || right != right) return std::numeric_limits<std::uint64_t>::max();
  // Sign and magnitude to a biased integer that orders as the numbers do.
  const auto biased = [](Float value) {
    const Bits bits = std::bit_cast<Bits>(value);
    constexpr Bits sign = Bits{1} << (sizeof(Bits) * 8 - 1);
    return (bits & sign) != 0 ? ~bits + 1 : bits | sign;
  };
  const Bits l = biased(left);
  const Bits r = biased(right);
  return l > r ? l - r : r - l;
}

}  // namespace

std::string difference_line(std::string_view label, std::string_view value) {
  constexpr std::size_t label_width = 6;
  std::string line = "\n";
  if (label.size() < label_width) line.append(label_width - label.size(), ' ');
  line += label;
  line += ": ";
  line += value;
  return line;
}

Compared compared_texts(std::optional<std::string_view> left, std::optional<std::string_view> right) {
  if (!left || !right) {
    return {left ? quote(*left) : std::string("nullptr"), right ? quote(*right) : std::string("nullptr"), {}};
  }
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(left->begin(), left->end(), right->begin(), right->end()).first - left->begin());
  Compared compared{shown_text(*left, at), shown_text(*right, at), {}};
  if (at == left->size() && at == right->size()) return compared;
  // The line and column (in characters) of the first difference.
  const std::string_view before = left->substr(0, at);
  const std::size_t line = static_cast<std::size_t>(std::ranges::count(before, '\n')) + 1;
  const std::size_t line_start = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  const std::size_t column = static_cast<std::size_t>(std::ranges::count_if(
                                 before.substr(line_start), [](char c) { return !is_continuation(c); })) +
                             1;
  // Two texts of lines, each with a line break, are compared by their lines too.
  const bool lines = left->find('\n') != std::string_view::npos && right->find('\n') != std::string_view::npos;
  if (lines) {
    compared.differences = difference_line("at", "line " + std::to_string(line) + ", column " + std::to_string(column));
    compared.differences += difference_line("diff", "-left +right");
    compared.differences += line_diff(*left, *right);
  } else if (std::max(left->size(), right->size()) > short_text) {
    compared.differences = difference_line("at", "column " + std::to_string(column));
  }
  return compared;
}

std::uint64_t ulp_distance(double left, double right) noexcept {
  return distance_of<double, std::uint64_t>(left, right);
}

std::uint64_t ulp_distance(float left, float right) noexcept { return distance_of<float, std::uint32_t>(left, right); }

}  // namespace harness::detail
