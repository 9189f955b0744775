#include <app/dashboard_view_model.hpp>  // the dashboard test executable, run from crates/app
#include <harness/harness.hpp>
#include <harness/read_file.hpp>  // for the layout file, ui/dashboard.slint
#include <utf8/utf8.hpp>
#include <vector>
constexpr harness::TestOptions integration{.kind = harness::TestKind::Integration};
HARNESS_TEST(dashboard_layout_grid_baseline_defines_three_column_shell, integration) {
  const std::string slint = harness::expect(harness::read_text_file("ui/dashboard.slint"), "dashboard.slint");
  HARNESS_ASSERT(slint.contains("for card-data"));
  HARNESS_ASSERT(slint.contains("/ 3"));
}
// clang-format off
using app::CardState, app::NoteRecord;
HARNESS_TEST(dashboard_view_model_note_preview_single_line_and_truncated, integration) {
  // 138 characters (Unicode scalar values): the preview keeps 77 and appends "...".
  const std::vector<NoteRecord> notes{{"", "this note has many words and should be flattened into a single line while still preserving a readable preview for rapid dashboard scanning"}};
  const auto [preview, state] = app::note_preview(notes);
  HARNESS_ASSERT(!preview.contains('\n'));
  HARNESS_ASSERT(utf8::length(preview) <= 80);
  HARNESS_ASSERT_EQ(state, CardState::Ready);
}

// A card without a note: the label "Missing" and the state MissingNote, a value and not an error.
HARNESS_TEST(dashboard_view_model_missing_note_defaults_to_missing_label, integration) {
  const auto preview = app::note_preview({});
  HARNESS_ASSERT_EQ(preview.text, "Missing");
  HARNESS_ASSERT_EQ(preview.state, CardState::MissingNote);
}

// note_preview keeps no state: an empty list always gives the same preview.
HARNESS_TEST(dashboard_layout_tests_missing_note_state_is_stable, integration) {
  // Asked a second time, in a test of its own that may run before, after or
  // beside the missing-label test.
  const auto preview = app::note_preview({});
  HARNESS_ASSERT_EQ(preview.text, "Missing");
  HARNESS_ASSERT_EQ(preview.state, CardState::MissingNote);
}

// The states a dashboard starts in.
HARNESS_TEST(dashboard_layout_tests_refresh_and_selection_defaults, integration) {
  HARNESS_ASSERT_EQ(app::DEFAULT_REFRESH_STATE, app::RefreshState::Idle);
  HARNESS_ASSERT_EQ(app::DEFAULT_SELECTION_STATE, app::SelectionState::None);
}

// Reports name the lines above, which check_layout_fixture.cmake checks: a new test goes below.
int main(int argc, char** argv) { return harness::test_main(harness::registered_tests(), argc, argv); }
