// Tests of the dashboard view model: the note preview (white space, the
// length limit, ill-formed UTF-8, which records it reads) and the states'
// display names and numbering.
#include <app/dashboard_view_model.hpp>
#include <harness/harness.hpp>
#include <utf8/utf8.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "white_space_blocks.hpp"

namespace {

using app::CardState;
using app::NotePreview;
using app::NoteRecord;

// Passed to every HARNESS_TEST below, so the kind of the whole suite is set in this one place.
constexpr harness::TestOptions integration{.kind = harness::TestKind::Integration};

// Expected wherever the first body holds no visible text. The preview text "Missing" differs from
// the state's display name, "MissingNote", and the rows check both.
const NotePreview missing{"Missing", CardState::MissingNote};

NotePreview ready(std::string text) { return {std::move(text), CardState::Ready}; }

std::string repeat(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// "U+00A0"
std::string code_point(char32_t scalar) {
  // Eight hex digits hold any 32-bit value, so std::to_chars cannot run out of room. It writes no
  // terminator, which is why the name is built from a pointer range.
  char digits[8];
  // std::to_chars has no overload for char32_t, hence the cast.
  const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned>(scalar), 16).ptr;
  std::string name(digits, end);
  for (char& digit : name) digit = static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
  // Pads to at least four digits: 0x85 gives "85", then "U+0085". The min keeps the unsigned
  // subtraction from wrapping when a scalar has five or six digits.
  return "U+" + std::string(4 - std::min<std::size_t>(4, name.size()), '0') + name;
}

// utf8::encode returns the number of bytes written, which becomes the string's length; the buffer
// is not null-terminated.
std::string utf8_of(char32_t scalar) {
  char bytes[utf8::max_encoded_length];
  return std::string(bytes, utf8::encode(scalar, bytes));
}

// One line naming the case, so that a failed table row says which row it is.
std::string shown(std::string_view name, const NotePreview& preview) {
  // Text and state go into one string, so one comparison covers both, as in "empty body: Missing
  // (MissingNote)". A note whose body really says "Missing" would still differ by its state.
  std::string line(name);
  line += ": ";
  line += preview.text;
  line += " (";
  line += app::display_name(preview.state);
  line += ')';
  return line;
}

struct PreviewCase {
  // A view, not a copy: the string it names must live until check_cases returns.
  std::string_view name;
  std::vector<NoteRecord> notes;
  NotePreview expected;
};

// Runs the rows in order and stops at the first failure, because the fatal assertions throw; later
// rows are then not tried.
void check_cases(const std::vector<PreviewCase>& cases) {
  for (const PreviewCase& c : cases) {
    const NotePreview preview = app::note_preview(c.notes);
    // The case name stands on both sides, so it labels the report without ever causing a mismatch.
    HARNESS_ASSERT_EQ(shown(c.name, preview), shown(c.name, c.expected));
    // Must hold for ill-formed bodies too, since their bad bytes are expected to come out as
    // U+FFFD.
    HARNESS_ASSERT(!utf8::first_error(preview.text));
    // The limit is in characters, not bytes: the row of 80 four-byte characters expects a preview
    // of 320 bytes.
    HARNESS_ASSERT(utf8::length(preview.text) <= app::PREVIEW_MAX_CHARACTERS);
  }
}

// Leaves the title empty, so that the preview can come from nothing but the body.
NoteRecord body(std::string text) { return {"", std::move(text)}; }

// Every character with the White_Space property.
constexpr char32_t white_space[] = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

// Characters that look like, or sit next to, white space but lack the property.
constexpr char32_t not_white_space[] = {
    0x0008, 0x000E, 0x001C, 0x001D, 0x001E, 0x001F, 0x0021, 0x0084, 0x0086, 0x00A1, 0x167F, 0x1681,
    0x180E, 0x1FFF, 0x200B, 0x2027, 0x202A, 0x202E, 0x2030, 0x205E, 0x2060, 0x3001, 0xFEFF,
};

HARNESS_TEST(note_preview_splits_at_every_white_space_character, integration) {
  for (const char32_t c : white_space) {
    const std::string space = utf8_of(c);
    const std::string name = code_point(c);
    // Each character is tried as a separator, then leading, doubled and trailing, then alone. For
    // U+000A the second body is "\nx\n\ny\n", which must still give "x y".
    check_cases({
        {name, {body("x" + space + "y")}, ready("x y")},
        {name, {body(space + "x" + space + space + "y" + space)}, ready("x y")},
        {name, {body(space)}, missing},
    });
  }
}

HARNESS_TEST(note_preview_keeps_characters_without_the_white_space_property, integration) {
  for (const char32_t c : not_white_space) {
    // The character sits between two letters and the text must come back unchanged, so splitting
    // at it, dropping it or replacing it would each fail.
    const std::string text = "x" + utf8_of(c) + "y";
    // The temporary string from code_point lasts until this whole statement ends, long enough for
    // the view in the row.
    check_cases({{code_point(c), {body(text)}, ready(text)}});
  }
}

HARNESS_TEST(note_preview_collapses_runs_of_white_space, integration) {
  check_cases({
      {"crlf", {body("two\r\nlines")}, ready("two lines")},
      {"line separator", {body("one\u2028two\u2029three")}, ready("one two three")},
      {"spaces and tabs", {body("  a \t\t  b\t \tc  ")}, ready("a b c")},
      {"mixed run", {body("a\n\u00A0\u3000 \u2003\r\nb")}, ready("a b")},
      {"single word", {body("word")}, ready("word")},
      {"ellipsis kept", {body("to be continued...")}, ready("to be continued...")},
  });
}

// Runs of every length up to a few hundred bytes, starting at every offset
// of a word of eight: the reading of long runs many bytes at a time stops at
// the first byte that is not white space, wherever it falls.
HARNESS_TEST(note_preview_collapses_runs_of_any_length_at_any_offset, integration) {
  // The pieces are 1, 2, 3 and 2 bytes long, so their runs end at different places relative to a
  // word of eight.
  for (const std::string& space : {std::string(" "), std::string("\r\n"), utf8_of(U'\u3000'), utf8_of(U'\u00A0')}) {
    for (std::size_t offset = 0; offset < 8; ++offset) {
      // Steps by 1 up to 20, then by 13 (33, 46, ...) and ends exactly at 150. With the three-byte
      // space the longest run is 450 bytes.
      for (std::size_t count = 1; count <= 150; count += count < 20 ? 1 : 13) {
        std::string run;
        for (std::size_t i = 0; i < count; ++i) run += space;
        const std::string name = code_point(utf8::decode(space).scalar) + " x" + std::to_string(count);
        // In the second row E3 80 is the start of U+3000 (E3 80 80) without its last byte. The run
        // before it is trimmed, and the two bytes form one ill-formed subsequence, giving one
        // U+FFFD.
        check_cases({
            {name, {body(std::string(offset, ' ') + "x" + run + "y" + run)}, ready("x y")},
            {name, {body(run + "\xE3\x80")}, ready("\uFFFD")},  // a cut ideographic space is no white space
        });
      }
    }
  }
}

// One character, of white space or next to it, at every place in a long run
// of spaces, of ideographic spaces or of both in turn: the run is read many
// bytes at a time once it is long, and the character falls before, across and
// after each edge of what is read at once.
// Characters of white space and their near neighbours, to place in long runs.
constexpr char32_t run_characters[] = {
    0x0009, 0x000D, 0x0085, 0x00A0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,  // white space
    0x0008, 0x000E, 0x001F, 0x0021, 0x0084, 0x00A1, 0x1681, 0x200B, 0x2027, 0x202A, 0x2030, 0x205E,  // not
    0x3001, 0x3040, 0x00E9, 0x0080, 0x1000, 0x17C0, 0x2080, 0x205A, 0x2060, 0x3041, 0x305F, 0x3680,  // not
};

HARNESS_TEST(note_preview_reads_a_character_anywhere_in_a_long_run, integration) {
  for (const char32_t c : run_characters) {
    const bool white = std::ranges::find(white_space, c) != std::end(white_space);
    const std::string character = utf8_of(c);
    for (const std::string& space : {std::string(" "), utf8_of(U'\u3000'), "  " + utf8_of(U'\u3000')}) {
      for (std::size_t before = 1; before < 200; ++before) {
        const std::string name = code_point(c) + " after " + std::to_string(before) + " x " + space;
        const std::string run = repeat(space, before) + character + repeat(space, 200 - before);
        check_cases({
            {name, {body("x" + run + "y")}, ready(white ? "x y" : "x " + character + " y")},
            {name, {body(run)}, white ? missing : ready(character)},
        });
      }
    }
  }
}

#ifdef APP_WHITE_SPACE_BLOCKS
// Each scan of a run, the machine's own and the one by compares that
// machines without AVX2 take, stops at most a block and a character's
// bytes before the run's first character that is not white space, or
// before the end, never past it: note_preview reads the rest a character
// at a time.
HARNESS_TEST(white_space_scans_stop_within_a_block_of_the_first_other_character, integration) {
  namespace blocks = app::white_space_blocks;
  using Scan = std::size_t (*)(const char*, std::size_t, std::size_t) noexcept;
  const std::pair<const char*, Scan> scans[] = {{"skip", blocks::skip}, {"skip_by_compares", blocks::skip_by_compares}};
  for (const char32_t c : run_characters) {
    const bool white = std::ranges::find(white_space, c) != std::end(white_space);
    for (const std::string& space : {std::string(" "), utf8_of(U'\u3000'), "  " + utf8_of(U'\u3000')}) {
      for (std::size_t before = 1; before < 200; ++before) {
        const std::string run = repeat(space, before) + utf8_of(c) + repeat(space, 200 - before) + "y";
        const std::size_t other = white ? run.size() - 1 : before * space.size();
        for (const auto& [name, scan] : scans) {
          HARNESS_TRACE(name, " of ", code_point(c), " after ", before, " x ", space);
          const std::size_t stop = scan(run.data(), 0, run.size());
          HARNESS_ASSERT_LE(stop, other);
          HARNESS_ASSERT(other - stop < blocks::block + 2 || run.size() - stop < blocks::block + 2);
        }
      }
    }
  }
}
#endif

HARNESS_TEST(note_preview_of_no_text_is_missing_note, integration) {
  check_cases({
      {"no records", {}, missing},
      {"empty body", {body("")}, missing},
      {"spaces and tabs only", {body(" \t \r\n ")}, missing},
      {"no-break space only", {body("\u00A0\u00A0")}, missing},
      {"ideographic space only", {body("\u3000")}, missing},
      {"title without body", {{"A title", ""}}, missing},
  });
}

HARNESS_TEST(note_preview_reads_only_the_first_record, integration) {
  // A blank first record does not fall back to the second, and bad bytes in the second leave no
  // trace in the preview.
  check_cases({
      {"second ignored", {body("first"), body("second")}, ready("first")},
      {"empty first", {body(""), body("second")}, missing},
      {"blank first", {body(" \n\u3000"), body("second")}, missing},
      {"ill-formed second", {body("first"), body("\xFF\xC0")}, ready("first")},
  });
}

HARNESS_TEST(note_preview_ignores_the_title, integration) {
  check_cases({
      {"title and body", {{"Title", "body"}}, ready("body")},
      {"long title", {{repeat("t", 200), "short"}}, ready("short")},
      {"ill-formed title", {{"\xFF\x80", "ok"}}, ready("ok")},
  });
}

HARNESS_TEST(note_preview_cuts_text_longer_than_eighty_characters, integration) {
  // What a cut keeps: 77 characters and three dots make 80.
  const std::string a77 = repeat("a", 77);
  // The length is judged after collapsing and trimming. 40 x, a space and 40 y make 81, so 40 + 1
  // + 36 characters are kept before the dots. A space in 77th place is kept. In the last row 41
  // pairs are 82 scalar values, and 77 of them are 38 pairs and a bare "e".
  check_cases({
      {"80 characters", {body(repeat("a", 80))}, ready(repeat("a", 80))},
      {"81 characters", {body(repeat("a", 81))}, ready(a77 + "...")},
      {"80 after collapsing",
       {body(repeat("x", 40) + " \t\r\n  " + repeat("y", 39))},
       ready(repeat("x", 40) + " " + repeat("y", 39))},
      {"81 after collapsing",
       {body(repeat("x", 40) + " \t\r\n  " + repeat("y", 40))},
       ready(repeat("x", 40) + " " + repeat("y", 36) + "...")},
      {"80 and trailing white space", {body(repeat("a", 80) + " \t\n")}, ready(repeat("a", 80))},
      {"80 and leading white space", {body("\u3000 \t" + repeat("a", 80))}, ready(repeat("a", 80))},
      {"80 and a word", {body(repeat("a", 80) + " b")}, ready(a77 + "...")},
      {"77th a space", {body(repeat("a", 76) + "  \t" + repeat("b", 10))}, ready(repeat("a", 76) + " ...")},
      {"78th a space", {body(a77 + "   " + repeat("b", 10))}, ready(a77 + "...")},
      {"80 ending in dots", {body(a77 + "...")}, ready(a77 + "...")},
      {"81 ending in dots", {body(repeat("a", 78) + "...")}, ready(a77 + "...")},
      {"100 two-byte", {body(repeat("\u00E9", 100))}, ready(repeat("\u00E9", 77) + "...")},
      {"81 three-byte", {body(repeat("\u20AC", 81))}, ready(repeat("\u20AC", 77) + "...")},
      {"80 four-byte", {body(repeat("\U0001F600", 80))}, ready(repeat("\U0001F600", 80))},
      {"81 four-byte", {body(repeat("\U0001F600", 81))}, ready(repeat("\U0001F600", 77) + "...")},
      // The cut counts scalar values; a combining mark may lose its base.
      {"combining marks", {body(repeat("e\u0301", 41))}, ready(repeat("e\u0301", 38) + "e...")},
  });
}

HARNESS_TEST(note_preview_replaces_each_maximal_ill_formed_subsequence, integration) {
  const std::string fffd = "\uFFFD";
  // A truncated but valid prefix counts once: F0 9F 98 gives one U+FFFD. E0 cannot be followed by
  // 80, so E0 80 80 gives three. Replacements count towards the limit one by one, so 80 truncated
  // sequences (240 bytes) fit and 81 are cut. Some literals are split because a hex escape would
  // otherwise swallow the following "b" as another digit.
  check_cases({
      {"lone continuation",
       {body("a\x80"
             "b")},
       ready("a" + fffd + "b")},
      {"two continuations", {body("\x80\xBF")}, ready(fffd + fffd)},
      {"truncated two-byte at end", {body("ok \xC3")}, ready("ok " + fffd)},
      {"truncated three-byte", {body("\xE2\x82x")}, ready(fffd + "x")},
      {"truncated four-byte", {body("\xF0\x9F\x98 y")}, ready(fffd + " y")},
      {"truncated before white space", {body("\xE2\x80 \xE2\x80")}, ready(fffd + " " + fffd)},
      {"overlong C0 80", {body("\xC0\x80")}, ready(fffd + fffd)},
      {"overlong space is not white space",
       {body("a\xC0\xA0"
             "b")},
       ready("a" + fffd + fffd + "b")},
      {"overlong E0 80 80", {body("\xE0\x80\x80")}, ready(repeat(fffd, 3))},
      {"overlong E0 80 A0",
       {body("a\xE0\x80\xA0"
             "b")},
       ready("a" + repeat(fffd, 3) + "b")},
      {"surrogate ED A0 80", {body("\xED\xA0\x80")}, ready(repeat(fffd, 3))},
      {"above U+10FFFF", {body("\xF4\x90\x80\x80")}, ready(repeat(fffd, 4))},
      {"F5 to FF", {body("\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF")}, ready(repeat(fffd, 11))},
      {"replacement character itself", {body("\uFFFD")}, ready(fffd)},
      {"81 lone bytes", {body(repeat("\x80", 81))}, ready(repeat(fffd, 77) + "...")},
      {"80 lone bytes", {body(repeat("\xFF", 80))}, ready(repeat(fffd, 80))},
      {"100 overlongs", {body(repeat("\xE0\x80\x80", 100))}, ready(repeat(fffd, 77) + "...")},
      {"80 truncated sequences", {body(repeat("\xF0\x9F\x98", 80))}, ready(repeat(fffd, 80))},
      {"81 truncated sequences", {body(repeat("\xF0\x9F\x98", 81))}, ready(repeat(fffd, 77) + "...")},
  });
}

template <class State>
struct NameCase {
  State state;
  // Pins the enumerator's integer value, so reordering or inserting enumerators fails the test.
  int number;
  std::string_view name;
};

// N is deduced from the braced list, but State cannot be deduced from nested braces, so callers
// name it explicitly.
template <class State, std::size_t N>
void check_names(const NameCase<State> (&cases)[N]) {
  for (const NameCase<State>& c : cases) {
    HARNESS_ASSERT_EQ(app::display_name(c.state), c.name);
    HARNESS_ASSERT_EQ(static_cast<int>(c.state), c.number);
    // A fresh stream for each row, so that str() holds one name; operator<< must write the same
    // text as display_name.
    std::ostringstream out;
    out << c.state;
    HARNESS_ASSERT_EQ(out.str(), c.name);
  }
}

HARNESS_TEST(states_have_their_display_names_and_numbers, integration) {
  using app::RefreshState;
  using app::SelectionState;
  check_names<CardState>({
      {CardState::Ready, 0, "Ready"},
      {CardState::MissingImage, 1, "MissingImage"},
      {CardState::MissingNote, 2, "MissingNote"},
      {CardState::MissingPartialData, 3, "MissingPartialData"},
  });
  check_names<RefreshState>({
      {RefreshState::Idle, 0, "Idle"},
      {RefreshState::Refreshing, 1, "Refreshing"},
      {RefreshState::Error, 2, "Error"},
  });
  check_names<SelectionState>({
      {SelectionState::Hovered, 0, "Hovered"},
      {SelectionState::Selected, 1, "Selected"},
      {SelectionState::None, 2, "None"},
  });
  HARNESS_ASSERT_EQ(app::DEFAULT_REFRESH_STATE, RefreshState::Idle);
  // The default is not the zero value: SelectionState{} would be Hovered, so code wanting no
  // selection must use this constant or None.
  HARNESS_ASSERT_EQ(app::DEFAULT_SELECTION_STATE, SelectionState::None);
}

}  // namespace
