// The debug form of a value, as failure reports show it. In this order:
//   bool                      true, false
//   text (strings, views, character arrays and pointers, char8_t text too)
//                             between double quotation marks, escaped; a null
//                             character pointer as nullptr
//   an enumeration or class with a display_name(value) the user writes
//                             that name
//   a number                  as written in source: 1.5, -3, 0.30000000000000004
//   nullptr, a pointer, a smart pointer     nullptr, or the address: 0x7ffd1234
//   std::error_code           generic:2 (No such file or directory)
//   std::filesystem::path     its text, quoted
//   std::chrono::duration     1500ms, 2s, 3[1/60]s
//   optional, expected        optional(5), nullopt, expected(5), unexpected(...)
//   variant                   variant<1>(2.5): the alternative's index and value
//   a type with a user's operator<< on std::ostream     what it writes
//   a map                     {"a": 1, "b": 2}
//   a range, a C array        {1, 2, 3}; a long one its first 16 elements, then
//                             ", ...}" and the count: {0, 1, ..., 15, ...} (100 elements)
//   pair, tuple               (1, "a")
//   an enumeration            its type and integer: Light(2)
//   anything else             its size and bytes in hex: 4-byte object <01 00 00 00>
// What only a failure needs (numbers to text, string streams, bytes) is out of
// line, so that a test file pays for it only where it prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace harness {

// `text` between double quotation marks, with quotation marks, backslashes and
// control characters escaped and each ill-formed UTF-8 byte written as \xNN.
//   quote("a\"b\n") == R"("a\"b\n")"
std::string quote(std::string_view text);

namespace detail {

// A value that holds text: strings, string views, character arrays and pointers.
template <class T>
concept text_like = std::is_convertible_v<const T&, std::string_view>;

// UTF-8 text of char8_t: std::u8string, u8string_view, u8"" literals.
template <class T>
concept utf8_text_like = std::is_convertible_v<const T&, std::u8string_view>;

// The text `value` holds; nothing for a null character pointer, which holds no text.
template <text_like T>
constexpr std::optional<std::string_view> text_of(const T& value) {
  if constexpr (std::is_pointer_v<T>) {
    if (value == nullptr) return std::nullopt;
  }
  return std::string_view(value);
}

// What `write` puts on a string stream, given `value`: out of line, so that a
// test file pays nothing for string streams.
std::string streamed(void (*write)(std::ostream&, const void*), const void* value);

// Numbers as written in source, shortest form that reads back the same.
std::string number_text(long long value);
std::string number_text(unsigned long long value);
std::string number_text(double value);
std::string number_text(float value);
std::string number_text(long double value);
// "nullptr", or the address in hex.
std::string address_text(const void* address);
// "<size>-byte object <01 02 ...>".
std::string bytes_text(const unsigned char* bytes, std::size_t size);
// The name of the type a __PRETTY_FUNCTION__ of type_signature<T> names.
std::string type_name_of(std::string_view signature);
// "category:value (message)".
std::string error_code_text(const char* category, int value, const std::string& message);
// The count with its unit: "1500ms", "2s", "3[1/60]s".
std::string duration_text(std::string count, std::intmax_t num, std::intmax_t den);

template <class T>
constexpr const char* type_signature() {
  return __PRETTY_FUNCTION__;
}

// The longest range the debug form shows whole.
inline constexpr std::size_t shown_elements = 16;

template <class T>
concept user_streamable = requires(std::ostream& out, const T& value) {
  operator<<(out, value);
};

template <class T>
concept error_code_like = requires(const T& value) {
  { value.value() } -> std::convertible_to<int>;
  { value.category().name() } -> std::convertible_to<const char*>;
  { value.message() } -> std::convertible_to<std::string>;
};

template <class T>
concept path_like = requires(const T& value) {
  value.native();
  value.filename();
  value.has_root_path();
  { value.string() } -> std::convertible_to<std::string>;
};

template <class T>
concept duration_like = requires(const T& value) {
  value.count();
  T::period::num;
  T::period::den;
  typename T::rep;
};

template <class T>
concept smart_pointer_like = requires(const T& value) {
  typename T::element_type;
  {value.get()};
  requires std::is_pointer_v<decltype(value.get())>;
};

template <class T>
concept expected_like = requires(const T& value) {
  { value.has_value() } -> std::convertible_to<bool>;
  value.error();
  typename T::value_type;
  typename T::error_type;
};

template <class T>
concept optional_like = !expected_like<T> && requires(const T& value) {
  { value.has_value() } -> std::convertible_to<bool>;
  *value;
  value.value();
  typename T::value_type;
};

template <class T>
concept variant_like = requires(const T& value) {
  { value.index() } -> std::convertible_to<std::size_t>;
  { value.valueless_by_exception() } -> std::convertible_to<bool>;
};

template <class T>
concept range_like = std::is_array_v<T> || requires(const T& value) {
  value.begin() != value.end();
  *value.begin();
};

template <class T>
concept map_like = range_like<T> && requires {
  typename T::key_type;
  typename T::mapped_type;
};

template <class T>
concept tuple_like = requires {
  std::tuple_size<T>::value;
};

}  // namespace detail

template <class T>
std::string debug_string(const T& value);

namespace detail {

template <class T>
void append_debug(std::string& out, const T& value) {
  out += debug_string(value);
}

template <class T>
void append_element(std::string& out, const T& element, bool map) {
  if constexpr (tuple_like<T>) {
    if constexpr (std::tuple_size<T>::value == 2) {
      if (map) {
        using std::get;
        append_debug(out, get<0>(element));
        out += ": ";
        append_debug(out, get<1>(element));
        return;
      }
    }
  }
  append_debug(out, element);
}

// "{a, b, c}", the first shown_elements of a longer range and its count.
template <class T>
std::string range_text(const T& range) {
  std::string out = "{";
  std::size_t count = 0;
  for (const auto& element : range) {
    if (count < shown_elements) {
      if (count != 0) out += ", ";
      append_element(out, element, map_like<T>);
    }
    ++count;
  }
  if (count > shown_elements) {
    out += ", ...} (";
    out += number_text(static_cast<unsigned long long>(count));
    out += " elements)";
  } else {
    out += '}';
  }
  return out;
}

template <class T, std::size_t... I>
std::string tuple_text(const T& value, std::index_sequence<I...> /*indices*/) {
  using std::get;
  std::string out = "(";
  ((out += (I == 0 ? "" : ", "), append_debug(out, get<I>(value))), ...);
  out += ')';
  return out;
}

}  // namespace detail

template <class T>
std::string debug_string(const T& value) {
  using namespace detail;
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, char8_t>) {
    const char c = static_cast<char>(value);
    return quote(std::string_view(&c, 1));
  } else if constexpr (text_like<T>) {
    const std::optional<std::string_view> text = text_of(value);
    return text ? quote(*text) : "nullptr";
  } else if constexpr (utf8_text_like<T>) {
    if constexpr (std::is_pointer_v<T>) {
      if (value == nullptr) return "nullptr";
    }
    const std::u8string_view text(value);
    return quote(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  } else if constexpr (requires {
                         { display_name(value) } -> std::convertible_to<std::string_view>;
                       }) {
    return std::string(std::string_view(display_name(value)));
  } else if constexpr (std::is_floating_point_v<T>) {
    return number_text(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return number_text(static_cast<long long>(value));
  } else if constexpr (std::is_integral_v<T>) {
    return number_text(static_cast<unsigned long long>(value));
  } else if constexpr (std::is_null_pointer_v<T>) {
    return "nullptr";
  } else if constexpr (std::is_pointer_v<T> || std::is_member_pointer_v<T>) {
    if constexpr (std::is_pointer_v<T> && !std::is_function_v<std::remove_pointer_t<T>>) {
      return address_text(static_cast<const void*>(value));
    } else {
      return value == nullptr ? "nullptr" : bytes_text(reinterpret_cast<const unsigned char*>(&value), sizeof value);
    }
  } else if constexpr (error_code_like<T>) {
    return error_code_text(value.category().name(), value.value(), value.message());
  } else if constexpr (path_like<T>) {
    return quote(value.string());
  } else if constexpr (duration_like<T>) {
    return duration_text(debug_string(value.count()), T::period::num, T::period::den);
  } else if constexpr (smart_pointer_like<T>) {
    return debug_string(value.get());
  } else if constexpr (expected_like<T>) {
    if (!value.has_value()) return "unexpected(" + debug_string(value.error()) + ")";
    if constexpr (std::is_void_v<typename T::value_type>) {
      return "expected()";
    } else {
      return "expected(" + debug_string(*value) + ")";
    }
  } else if constexpr (optional_like<T>) {
    return value.has_value() ? "optional(" + debug_string(*value) + ")" : std::string("nullopt");
  } else if constexpr (variant_like<T>) {
    if (value.valueless_by_exception()) return "variant(valueless)";
    std::string out = "variant<" + number_text(static_cast<unsigned long long>(value.index())) + ">(";
    visit([&out](const auto& alternative) { append_debug(out, alternative); }, value);
    out += ')';
    return out;
  } else if constexpr (user_streamable<T>) {
    return streamed([](std::ostream& out, const void* v) { operator<<(out, *static_cast<const T*>(v)); }, &value);
  } else if constexpr (range_like<T>) {
    return range_text(value);
  } else if constexpr (tuple_like<T>) {
    return tuple_text(value, std::make_index_sequence<std::tuple_size<T>::value>{});
  } else if constexpr (std::is_enum_v<T>) {
    std::string out = type_name_of(type_signature<T>());
    out += '(';
    out += debug_string(static_cast<std::underlying_type_t<T>>(value));
    out += ')';
    return out;
  } else {
    return bytes_text(reinterpret_cast<const unsigned char*>(&value), sizeof(T));
  }
}

}  // namespace harness
