// The text a test's definition and a check hold: a view of characters the
// harness does not own, as std::string_view is, without the standard header,
// which would cost every test file more to compile than the rest of the
// harness. It converts to std::string_view where that header is included, and
// is made from a literal, a character pointer or anything with data() and
// size() of characters (std::string, std::string_view).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <type_traits>

namespace harness {

class Text {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  constexpr Text() noexcept = default;
  constexpr Text(const char* data, std::size_t size) noexcept : data_(data), size_(size) {}
  // NOLINTNEXTLINE(google-explicit-constructor): text converts as a string_view does.
  constexpr Text(const char* text) noexcept : data_(text), size_(__builtin_strlen(text)) {}
  template <class String>
  requires(!std::is_convertible_v<const String&, const char*>) && requires(const String& text) {
    requires std::is_same_v<decltype(text.data()), const char*>;
    text.size();
  }
  // NOLINTNEXTLINE(google-explicit-constructor)
  constexpr Text(const String& text) noexcept : data_(text.data()), size_(static_cast<std::size_t>(text.size())) {}

  // To std::string_view (or a type like it: one that has its traits, npos and
  // remove_prefix, which std::string lacks), where the view's header is included.
  template <class View>
  requires requires(View view) {
    typename View::traits_type;
    View::npos;
    view.remove_prefix(0);
    View(static_cast<const char*>(nullptr), std::size_t{});
  }
  // NOLINTNEXTLINE(google-explicit-constructor)
  constexpr operator View() const noexcept { return View(data_, size_); }

  constexpr const char* data() const noexcept { return data_; }
  constexpr std::size_t size() const noexcept { return size_; }
  constexpr std::size_t length() const noexcept { return size_; }
  constexpr bool empty() const noexcept { return size_ == 0; }
  constexpr const char* begin() const noexcept { return data_; }
  constexpr const char* end() const noexcept { return data_ + size_; }
  constexpr char operator[](std::size_t index) const noexcept { return data_[index]; }
  constexpr char front() const noexcept { return data_[0]; }
  constexpr char back() const noexcept { return data_[size_ - 1]; }

  constexpr Text substr(std::size_t start, std::size_t count = npos) const noexcept {
    const std::size_t rest = size_ - start;
    return {data_ + start, count < rest ? count : rest};
  }
  constexpr void remove_prefix(std::size_t count) noexcept {
    data_ += count;
    size_ -= count;
  }
  constexpr void remove_suffix(std::size_t count) noexcept { size_ -= count; }
  constexpr bool starts_with(Text part) const noexcept { return part.size_ <= size_ && substr(0, part.size_) == part; }
  constexpr bool ends_with(Text part) const noexcept {
    return part.size_ <= size_ && substr(size_ - part.size_) == part;
  }
  // Where `part` first starts, or npos.
  constexpr std::size_t find(Text part) const noexcept {
    for (std::size_t at = 0; at + part.size_ <= size_; ++at) {
      if (substr(at, part.size_) == part) return at;
    }
    return npos;
  }

  // Byte by byte, as unsigned characters: the order of std::string_view.
  friend constexpr int compare(Text left, Text right) noexcept {
    const std::size_t common = left.size_ < right.size_ ? left.size_ : right.size_;
    for (std::size_t i = 0; i < common; ++i) {
      const auto l = static_cast<unsigned char>(left.data_[i]);
      const auto r = static_cast<unsigned char>(right.data_[i]);
      if (l != r) return l < r ? -1 : 1;
    }
    return left.size_ == right.size_ ? 0 : (left.size_ < right.size_ ? -1 : 1);
  }
  friend constexpr bool operator==(Text left, Text right) noexcept {
    return left.size_ == right.size_ && compare(left, right) == 0;
  }
  friend constexpr bool operator<(Text left, Text right) noexcept { return compare(left, right) < 0; }
  friend constexpr bool operator>(Text left, Text right) noexcept { return compare(left, right) > 0; }
  friend constexpr bool operator<=(Text left, Text right) noexcept { return compare(left, right) <= 0; }
  friend constexpr bool operator>=(Text left, Text right) noexcept { return compare(left, right) >= 0; }
  // With other text (a literal, a std::string_view), matched exactly, so that
  // the view's own operators, which would convert this one, lose.
  template <class Other>
  requires std::is_constructible_v<Text, const Other&>
  friend constexpr bool operator==(Text left, const Other& right) noexcept { return left == Text(right); }
  template <class Other>
  requires std::is_constructible_v<Text, const Other&>
  friend constexpr bool operator<(Text left, const Other& right) noexcept { return compare(left, Text(right)) < 0; }
  template <class Other>
  requires std::is_constructible_v<Text, const Other&>
  friend constexpr bool operator<(const Other& left, Text right) noexcept { return compare(Text(left), right) < 0; }

 private:
  const char* data_ = "";
  std::size_t size_ = 0;
};

// Writes the characters as they are, as for a std::string_view.
std::ostream& operator<<(std::ostream& out, Text text);

// Text that may be absent, as std::optional<std::string_view> is: a test's
// message for being ignored, say.
class OptionalText {
 public:
  constexpr OptionalText() noexcept = default;
  template <class T>
  requires std::is_constructible_v<Text, const T&>
  // NOLINTNEXTLINE(google-explicit-constructor): a literal is a message.
  constexpr OptionalText(const T& text) noexcept : text_(text), present_(true) {}

  constexpr bool has_value() const noexcept { return present_; }
  constexpr explicit operator bool() const noexcept { return present_; }
  constexpr const Text& operator*() const noexcept { return text_; }
  constexpr const Text* operator->() const noexcept { return &text_; }
  constexpr Text value_or(Text otherwise) const noexcept { return present_ ? text_ : otherwise; }

 private:
  Text text_{};
  bool present_ = false;
};

}  // namespace harness
