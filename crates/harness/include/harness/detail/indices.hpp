// Index packs for expanding over a table's cases or a tuple's elements, as
// std::index_sequence does, from the compilers' built-ins rather than <utility>.
#pragma once

#include <cstddef>

namespace harness::detail {

template <std::size_t... index>
struct Indices {};

#if defined(__clang__)
template <class T, T... index>
struct IndicesOf {
  using type = Indices<index...>;
};
template <std::size_t count>
using make_indices = typename __make_integer_seq<IndicesOf, std::size_t, count>::type;
#else
template <std::size_t count>
using make_indices = Indices<__integer_pack(count)...>;
#endif

}  // namespace harness::detail
