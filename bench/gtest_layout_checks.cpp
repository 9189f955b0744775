// The dashboard layout checks written for GoogleTest, to compare start-up time
// with dashboard_layout_tests: the same five checks, calling the same view
// model functions and reading the same layout file. Run it from crates/app.
// A benchmark subject only: ctest does not run it.
#include <gtest/gtest.h>

#include <app/dashboard_view_model.hpp>
#include <utf8/utf8.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// The file's text when it can be read and is valid UTF-8, as the harness's
// read_text_file does it; this executable links GoogleTest only.
std::optional<std::string> read_text_file(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return std::nullopt;
  std::string text;
  char block[4096];
  while (const std::size_t got = std::fread(block, 1, sizeof block, file)) text.append(block, got);
  std::fclose(file);
  if (utf8::first_error(text)) return std::nullopt;
  return text;
}

using app::CardState;
using app::NoteRecord;

TEST(DashboardLayout, grid_baseline_defines_three_column_shell) {
  const auto slint = read_text_file("ui/dashboard.slint");
  ASSERT_TRUE(slint.has_value()) << "ui/dashboard.slint: cannot be read as UTF-8 text";
  EXPECT_TRUE(slint->contains("for card-data"));
  EXPECT_TRUE(slint->contains("/ 3"));
}

TEST(DashboardViewModel, note_preview_single_line_and_truncated) {
  const std::vector<NoteRecord> notes{{"",
                                       "this note has many words and should be flattened into a single line while "
                                       "still preserving a readable preview for rapid dashboard scanning"}};
  const auto [preview, state] = app::note_preview(notes);
  EXPECT_FALSE(preview.contains('\n'));
  EXPECT_LE(utf8::length(preview), 80u);
  EXPECT_EQ(state, CardState::Ready);
}

TEST(DashboardViewModel, missing_note_defaults_to_missing_label) {
  const auto preview = app::note_preview({});
  EXPECT_EQ(preview.text, "Missing");
  EXPECT_EQ(preview.state, CardState::MissingNote);
}

TEST(DashboardLayout, missing_note_state_is_stable) {
  const auto preview = app::note_preview({});
  EXPECT_EQ(preview.text, "Missing");
  EXPECT_EQ(preview.state, CardState::MissingNote);
}

TEST(DashboardLayout, refresh_and_selection_defaults) {
  EXPECT_EQ(app::DEFAULT_REFRESH_STATE, app::RefreshState::Idle);
  EXPECT_EQ(app::DEFAULT_SELECTION_STATE, app::SelectionState::None);
}

}  // namespace
