// How a failure writes a value in its debug form (harness/debug_format.hpp
// lists the forms), without a standard header: the templates here only say
// what a value is, by the members it has, and hand its parts to functions out
// of line, which write them to an Out that only the library sees inside. A
// check instantiates them for its types, and only its failure calls them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <type_traits>

#include "harness/detail/indices.hpp"
#include "harness/text.hpp"

#if defined(_LIBCPP_VERSION)
#include <utility>
#else
namespace std {
// Declared, not defined, so that a pair or tuple is known by its size
// wherever <utility> or <tuple> defines it.
template <class T>
struct tuple_size;
}  // namespace std
#endif

namespace harness::detail {

// Where a debug form is written: a string, in the library.
struct Out;

// Out of line (the library): `text` as it is, or quoted and escaped as quote()
// writes it; numbers as written in source, the shortest form that reads back
// the same; "nullptr" or the address in hex; "<size>-byte object <01 02 ...>";
// the type a __PRETTY_FUNCTION__ of type_signature<T> names; "category:value
// (message)"; a duration's unit ("ms", "[1/60]s"); what `write` puts on a
// string stream, given `value`.
void put(Out& out, Text text);
void put_quoted(Out& out, Text text);
void put_number(Out& out, long long value);
void put_number(Out& out, unsigned long long value);
void put_number(Out& out, double value);
void put_number(Out& out, float value);
void put_number(Out& out, long double value);
void put_address(Out& out, const void* address);
void put_bytes(Out& out, const unsigned char* bytes, std::size_t size);
void put_type_name(Out& out, const char* signature);
void put_error_code(Out& out, const char* category, int value, Text message);
void put_duration_unit(Out& out, std::intmax_t num, std::intmax_t den);
void put_streamed(Out& out, void (*write)(std::ostream&, const void*), const void* value);

// A value's debug form as a check hands it to its failure: the address and a
// function that writes it, one per type.
using Printer = void (*)(Out& out, const void* value);

// A value that holds text: character arrays and pointers, strings, string views, Text.
template <class T>
concept text_like =
    (std::is_convertible_v<const T&, const char*> && !std::is_null_pointer_v<T>) || std::is_same_v<T, Text> ||
    requires(const T& value) {
  typename T::traits_type;
  requires std::is_same_v<decltype(value.data()), const char*>;
  value.size();
};

// UTF-8 text of char8_t: std::u8string, u8string_view, u8"" literals.
template <class T>
concept utf8_text_like = (std::is_convertible_v<const T&, const char8_t*> && !std::is_null_pointer_v<T>) ||
                         requires(const T& value) {
  typename T::traits_type;
  requires std::is_same_v<decltype(value.data()), const char8_t*>;
  value.size();
};

// The text `value` holds; nothing for a null character pointer, which holds no text.
template <text_like T>
constexpr OptionalText text_of(const T& value) {
  if constexpr (std::is_pointer_v<T>) {
    if (value == nullptr) return {};
    return Text(value);
  } else if constexpr (std::is_convertible_v<const T&, const char*>) {
    return Text(static_cast<const char*>(value));
  } else {
    return Text(value.data(), static_cast<std::size_t>(value.size()));
  }
}

// The bytes of UTF-8 text of char8_t, as text; nothing for a null pointer.
template <utf8_text_like T>
OptionalText utf8_text_of(const T& value) {
  if constexpr (std::is_convertible_v<const T&, const char8_t*>) {
    const char8_t* text = value;
    if (text == nullptr) return {};
    std::size_t size = 0;
    while (text[size] != u8'\0') ++size;
    return Text(reinterpret_cast<const char*>(text), size);
  } else {
    return Text(reinterpret_cast<const char*>(value.data()), static_cast<std::size_t>(value.size()));
  }
}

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
  requires std::is_convertible_v<decltype(value.value()), int>;
  requires std::is_convertible_v<decltype(value.category().name()), const char*>;
  value.message().data();
  value.message().size();
};

template <class T>
concept path_like = requires(const T& value) {
  value.native();
  value.filename();
  value.has_root_path();
  value.string().data();
  value.string().size();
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
  requires std::is_convertible_v<decltype(value.has_value()), bool>;
  value.error();
  typename T::value_type;
  typename T::error_type;
};

template <class T>
concept optional_like = !expected_like<T> && requires(const T& value) {
  requires std::is_convertible_v<decltype(value.has_value()), bool>;
  *value;
  value.value();
  typename T::value_type;
};

template <class T>
concept variant_like = requires(const T& value) {
  requires std::is_convertible_v<decltype(value.index()), std::size_t>;
  requires std::is_convertible_v<decltype(value.valueless_by_exception()), bool>;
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

template <class T>
void print(Out& out, const T& value);

// Text quoted, or "nullptr" for a null pointer to text.
inline void put_quoted_or_null(Out& out, const OptionalText& text) {
  if (text) {
    put_quoted(out, *text);
  } else {
    put(out, "nullptr");
  }
}

template <class T>
void print_erased(Out& out, const void* value) {
  print(out, *static_cast<const T*>(value));
}

// The printer of text written as it is, not in its debug form.
inline void put_text_erased(Out& out, const void* text) { put(out, *static_cast<const Text*>(text)); }

template <class T>
void print_element(Out& out, const T& element, bool map) {
  if constexpr (tuple_like<T>) {
    if constexpr (std::tuple_size<T>::value == 2) {
      if (map) {
        print(out, get<0>(element));
        put(out, ": ");
        print(out, get<1>(element));
        return;
      }
    }
  }
  print(out, element);
}

// "{a, b, c}", the first shown_elements of a longer range and its count.
template <class T>
void print_range(Out& out, const T& range) {
  put(out, "{");
  std::size_t count = 0;
  for (const auto& element : range) {
    if (count < shown_elements) {
      if (count != 0) put(out, ", ");
      print_element(out, element, map_like<T>);
    }
    ++count;
  }
  if (count > shown_elements) {
    put(out, ", ...} (");
    put_number(out, static_cast<unsigned long long>(count));
    put(out, " elements)");
  } else {
    put(out, "}");
  }
}

template <class T, std::size_t... I>
void print_tuple(Out& out, const T& value, Indices<I...> /*indices*/) {
  put(out, "(");
  ((put(out, I == 0 ? "" : ", "), print(out, get<I>(value))), ...);
  put(out, ")");
}

template <class T>
void print(Out& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    put(out, value ? "true" : "false");
  } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, char8_t>) {
    const char c = static_cast<char>(value);
    put_quoted(out, Text(&c, 1));
  } else if constexpr (text_like<T>) {
    put_quoted_or_null(out, text_of(value));
  } else if constexpr (utf8_text_like<T>) {
    put_quoted_or_null(out, utf8_text_of(value));
  } else if constexpr (requires { Text(display_name(value)); }) {
    put(out, Text(display_name(value)));
  } else if constexpr (std::is_floating_point_v<T>) {
    put_number(out, value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    put_number(out, static_cast<long long>(value));
  } else if constexpr (std::is_integral_v<T>) {
    put_number(out, static_cast<unsigned long long>(value));
  } else if constexpr (std::is_null_pointer_v<T>) {
    put(out, "nullptr");
  } else if constexpr (std::is_pointer_v<T> || std::is_member_pointer_v<T>) {
    if constexpr (std::is_pointer_v<T> && !std::is_function_v<std::remove_pointer_t<T>>) {
      put_address(out, static_cast<const void*>(value));
    } else if (value == nullptr) {
      put(out, "nullptr");
    } else {
      put_bytes(out, reinterpret_cast<const unsigned char*>(&value), sizeof value);
    }
  } else if constexpr (error_code_like<T>) {
    put_error_code(out, value.category().name(), value.value(), Text(value.message()));
  } else if constexpr (path_like<T>) {
    put_quoted(out, Text(value.string()));
  } else if constexpr (duration_like<T>) {
    print(out, value.count());
    put_duration_unit(out, T::period::num, T::period::den);
  } else if constexpr (smart_pointer_like<T>) {
    print(out, value.get());
  } else if constexpr (expected_like<T>) {
    if (!value.has_value()) {
      put(out, "unexpected(");
      print(out, value.error());
    } else if constexpr (std::is_void_v<typename T::value_type>) {
      put(out, "expected(");
    } else {
      put(out, "expected(");
      print(out, *value);
    }
    put(out, ")");
  } else if constexpr (optional_like<T>) {
    if (value.has_value()) {
      put(out, "optional(");
      print(out, *value);
      put(out, ")");
    } else {
      put(out, "nullopt");
    }
  } else if constexpr (variant_like<T>) {
    if (value.valueless_by_exception()) {
      put(out, "variant(valueless)");
      return;
    }
    put(out, "variant<");
    put_number(out, static_cast<unsigned long long>(value.index()));
    put(out, ">(");
    visit([&out](const auto& alternative) { print(out, alternative); }, value);
    put(out, ")");
  } else if constexpr (user_streamable<T>) {
    put_streamed(
        out, [](std::ostream& stream, const void* v) { operator<<(stream, *static_cast<const T*>(v)); }, &value);
  } else if constexpr (range_like<T>) {
    print_range(out, value);
  } else if constexpr (tuple_like<T>) {
    print_tuple(out, value, make_indices<std::tuple_size<T>::value>{});
  } else if constexpr (std::is_enum_v<T>) {
    put_type_name(out, type_signature<T>());
    put(out, "(");
    print(out, static_cast<std::underlying_type_t<T>>(value));
    put(out, ")");
  } else {
    put_bytes(out, reinterpret_cast<const unsigned char*>(&value), sizeof(T));
  }
}

// The description of an error value: its message() when it has one, the
// message of its error code or condition for an enumeration that makes one
// (std::errc included), the text of one that is text, else its debug form.
template <class E>
void put_error(Out& out, const E& error) {
  if constexpr (requires { Text(error.message()); }) {
    put(out, Text(error.message()));
  } else if constexpr (std::is_enum_v<E> && requires { make_error_code(error).message(); }) {
    put(out, Text(make_error_code(error).message()));
  } else if constexpr (std::is_enum_v<E> && requires { make_error_condition(error).message(); }) {
    put(out, Text(make_error_condition(error).message()));
  } else if constexpr (text_like<E>) {
    put(out, *text_of(error));
  } else {
    print(out, error);
  }
}

}  // namespace harness::detail
