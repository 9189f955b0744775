// Fuzzes app::note_preview against a literal rendering of its contract: decode
// the whole body, split it at white space, join the words with one space and
// cut to 77 characters plus "..." when longer than 80. Checks the result's
// own invariants too, for one record and for several.
#include <app/dashboard_view_model.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "reference_utf8.hpp"

namespace {

// The code points with Unicode's White_Space property, not just the ASCII ones. U+200B, the zero
// width space, is not among them.
bool is_white_space(char32_t c) {
  constexpr char32_t singles[] = {0x20, 0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (const char32_t single : singles) {
    if (c == single) return true;
  }
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A);
}

// The last element of `words` is the word being built, and a space opens a new one only if that
// word has text. So " a  b " gives "a", "b" and an empty word, and leading or repeated spaces add
// nothing.
app::NotePreview literal_preview(std::string_view body) {
  std::vector<std::u32string> words(1);
  for (const reference::Unit& unit : reference::decode(body)) {
    // An ill-formed unit is never white space, whatever its scalar; it becomes part of the word.
    if (unit.valid && is_white_space(unit.scalar)) {
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back() += unit.scalar;
    }
  }
  // Trailing white space, or a body without any words, leaves an empty last word. It must go
  // before the test for a blank body.
  if (words.back().empty()) words.pop_back();
  if (words.empty()) return {"Missing", app::CardState::MissingNote};

  std::u32string joined;
  for (const std::u32string& word : words) {
    if (!joined.empty()) joined += U' ';
    joined += word;
  }
  // The size is in code points, as the string is UTF-32: 80 stay whole, 81 become 77 plus three
  // dots. A space in 77th place stays before the dots.
  if (joined.size() > 80) joined = joined.substr(0, 77) + U"...";
  std::string text;
  for (const char32_t c : joined) reference::append_encoded(text, c);
  return {text, app::CardState::Ready};
}

bool has_non_white_space(std::string_view body) {
  for (const reference::Unit& unit : reference::decode(body)) {
    if (!unit.valid || !is_white_space(unit.scalar)) return true;
  }
  return false;
}

void check_invariants(const app::NotePreview& preview, std::string_view body) {
  const std::vector<reference::Unit> units = reference::decode(preview.text);
  for (const reference::Unit& unit : units) fuzz::check(unit.valid, "preview is not valid UTF-8");
  fuzz::check(units.size() <= app::PREVIEW_MAX_CHARACTERS, "preview longer than 80 characters");
  // Must come before the next check, since front() and back() need at least one unit; a failed
  // check does not return.
  fuzz::check(!units.empty(), "empty preview");
  fuzz::check(!is_white_space(units.front().scalar) && !is_white_space(units.back().scalar),
              "preview starts or ends with white space");
  for (std::size_t i = 0; i < units.size(); ++i) {
    const bool space = units[i].scalar == U' ';
    fuzz::check(space || !is_white_space(units[i].scalar), "white space other than U+0020 in preview");
    fuzz::check(!space || i == 0 || units[i - 1].scalar != U' ', "two spaces in a row");
  }
  const bool missing = preview.state == app::CardState::MissingNote;
  // Compares both ways: a blank body must give MissingNote, and any other body must not.
  fuzz::check(missing == !has_non_white_space(body), "MissingNote not exactly when the body is blank");
  fuzz::check(!missing || preview.text == app::MISSING_LABEL, "MissingNote without the Missing label");
  fuzz::check(missing || preview.state == app::CardState::Ready, "state neither Ready nor MissingNote");
}

// `notes` must not be empty, as front() is read. Only the first record's body sets the expected
// preview.
void check_preview(std::span<const app::NoteRecord> notes) {
  const app::NotePreview actual = app::note_preview(notes);
  const app::NotePreview expected = literal_preview(notes.front().body);
  fuzz::check(actual.text == expected.text, "preview text differs from the literal preview");
  fuzz::check(actual.state == expected.state, "preview state differs from the literal preview");
  check_invariants(actual, notes.front().body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::vector<app::NoteRecord> one{{"", std::string(input)}};
  check_preview(one);

  // Several records: the input cut at each 0x1E byte. Titles hold the other
  // records' text, so reading a title or a later body would show.
  std::vector<app::NoteRecord> several;
  // "a", 0x1E, "b" gives a record with body "a" titled with the rest from 0x1E on, then one with
  // body "b" titled with the whole input. Empty input still gives one record, so check_preview has
  // a first one to read.
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = input.find('\x1E', start);
    several.push_back({std::string(input.substr(end == std::string_view::npos ? 0 : end)),
                       std::string(input.substr(start, end - start))});
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  check_preview(several);
  return 0;
}
