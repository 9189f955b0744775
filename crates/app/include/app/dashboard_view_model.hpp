// The dashboard's view model: the states a card, the refresh and a selection
// can be in, and the one-line preview that a card shows for its note.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace app {

// The state of a card's data.
enum class CardState : std::uint8_t {
  Ready,               // the card has a note to show
  MissingImage,        // the card's image is absent
  MissingNote,         // the card has no note text; its preview is MISSING_LABEL
  MissingPartialData,  // some of the card's data is absent
};

// The dashboard's refresh state.
enum class RefreshState : std::uint8_t {
  Idle,        // not refreshing
  Refreshing,  // a refresh is under way
  Error,       // the last refresh failed
};

// A card's selection state. `None` is a state of its own, not an absent value.
enum class SelectionState : std::uint8_t {
  Hovered,   // the pointer is over the card
  Selected,  // the card is selected
  None,      // neither hovered nor selected
};

inline constexpr RefreshState DEFAULT_REFRESH_STATE = RefreshState::Idle;
inline constexpr SelectionState DEFAULT_SELECTION_STATE = SelectionState::None;

// The preview text of a card without a note.
inline constexpr std::string_view MISSING_LABEL = "Missing";

// The longest preview, in characters (Unicode scalar values).
inline constexpr std::size_t PREVIEW_MAX_CHARACTERS = 80;

// The variant's name, letter for letter: display_name(CardState::MissingNote) == "MissingNote".
std::string_view display_name(CardState state) noexcept;
std::string_view display_name(RefreshState state) noexcept;
std::string_view display_name(SelectionState state) noexcept;

// Print the display name.
std::ostream& operator<<(std::ostream& out, CardState state);
std::ostream& operator<<(std::ostream& out, RefreshState state);
std::ostream& operator<<(std::ostream& out, SelectionState state);

struct NoteRecord {
  std::string title;  // not read by the preview
  std::string body;   // the note's text, UTF-8
};

struct NotePreview {
  std::string text;  // valid UTF-8, one line, at most PREVIEW_MAX_CHARACTERS characters
  CardState state;

  friend bool operator==(const NotePreview&, const NotePreview&) = default;
};

// The one-line preview of the first note's body: white space (the Unicode
// White_Space property) collapsed to single spaces and trimmed, then cut to
// 77 characters plus "..." when longer than 80 characters. An empty list, or a
// first body with no other character, gives MISSING_LABEL with
// CardState::MissingNote. Later records are never read. Each maximal ill-formed
// UTF-8 subsequence of the body counts as one character and becomes U+FFFD.
// Reads the body only as far as the preview needs.
//   note_preview({{"", "two\r\nlines"}}) == {"two lines", CardState::Ready}
NotePreview note_preview(std::span<const NoteRecord> notes);

}  // namespace app
