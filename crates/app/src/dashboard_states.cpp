// Display names of the dashboard's states.
#include <ostream>

#include "app/dashboard_view_model.hpp"

namespace app {

// The views returned point at string literals, so they stay valid for the whole run. With no
// default case, a compiler's switch warning can point out an enumerator that has no name here.
std::string_view display_name(CardState state) noexcept {
  switch (state) {
    case CardState::Ready: return "Ready";
    case CardState::MissingImage: return "MissingImage";
    case CardState::MissingNote: return "MissingNote";
    case CardState::MissingPartialData: return "MissingPartialData";
  }
  return "CardState(?)";  // only for a value outside the enumeration
}

std::string_view display_name(RefreshState state) noexcept {
  switch (state) {
    case RefreshState::Idle: return "Idle";
    case RefreshState::Refreshing: return "Refreshing";
    case RefreshState::Error: return "Error";
  }
  // Reached by static_cast<RefreshState>(3), say: the std::uint8_t underneath holds 3 to 255 as
  // well as the three enumerators.
  return "RefreshState(?)";
}

std::string_view display_name(SelectionState state) noexcept {
  switch (state) {
    case SelectionState::Hovered: return "Hovered";
    case SelectionState::Selected: return "Selected";
    case SelectionState::None: return "None";
  }
  return "SelectionState(?)";
}

// The name goes out as one string_view, so a field width pads it whole: width 8 gives "Ready"
// three fill characters.
std::ostream& operator<<(std::ostream& out, CardState state) { return out << display_name(state); }
std::ostream& operator<<(std::ostream& out, RefreshState state) { return out << display_name(state); }
std::ostream& operator<<(std::ostream& out, SelectionState state) { return out << display_name(state); }

}  // namespace app
