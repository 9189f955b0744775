// Fuzzes the UTF-8 decoder and encoder of crates/harness/utf8 against the literal
// reference decoder: the same units at the same offsets, the same validity
// verdict and first error, and valid text that re-encodes to itself.
#include <utf8/utf8.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "reference_utf8.hpp"

// Decodes the input once with the reference, then lets for_each walk the same bytes while its
// callback compares each unit with the entry at a running index and offset and collects the
// re-encoded text. The results for the whole input are then held against totals taken from that
// list. A second walk, skipped for empty input, is stopped partway to compare the position it
// returns.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<reference::Unit> expected = reference::decode(input);

  // Unit by unit, through for_each and through decode() at each offset.
  std::size_t index = 0;
  std::size_t offset = 0;
  std::size_t actual_replacements = 0;
  std::string reencoded;
  const std::size_t read = utf8::for_each(input, [&](utf8::Decoded unit) {
    // Has to come before the lookup below, which indexes expected without a bounds check of its
    // own.
    fuzz::check(index < expected.size(), "more units than the reference");
    const reference::Unit& want = expected[index];
    fuzz::check(offset == want.offset, "unit offset differs");
    fuzz::check(unit.length == want.length, "unit length differs");
    fuzz::check(unit.valid == want.valid, "unit validity differs");
    fuzz::check(unit.scalar == want.scalar, "unit scalar differs");
    const utf8::Decoded direct = utf8::decode(input.substr(offset));
    fuzz::check(direct.scalar == unit.scalar && direct.length == unit.length && direct.valid == unit.valid,
                "decode() at the unit's offset differs from for_each");

    char bytes[utf8::max_encoded_length];
    const std::size_t written = utf8::encode(unit.scalar, bytes);
    std::string want_bytes;
    reference::append_encoded(want_bytes, unit.scalar);
    fuzz::check(std::string_view(bytes, written) == want_bytes, "encode() differs from the reference");
    // An ill-formed unit carries U+FFFD, which encodes as EF BF BD and must decode as valid. The
    // length is therefore compared with written: a lone 80 has unit.length 1 but comes back with
    // length 3.
    const utf8::Decoded back = utf8::decode(std::string_view(bytes, written));
    fuzz::check(back.valid && back.scalar == unit.scalar && back.length == written,
                "encode() then decode() does not give the scalar back");
    reencoded.append(bytes, written);
    if (!unit.valid) ++actual_replacements;

    offset += unit.length;
    ++index;
    return true;
  });
  fuzz::check(index == expected.size(), "fewer units than the reference");
  fuzz::check(read == input.size(), "for_each did not read every byte");

  std::size_t replacements = 0;
  // Points into expected, which must not change while this is in use.
  const reference::Unit* first_bad = nullptr;
  for (const reference::Unit& unit : expected) {
    if (unit.valid) continue;
    ++replacements;
    if (first_bad == nullptr) first_bad = &unit;
  }
  const auto error = utf8::first_error(input);
  fuzz::check(error.has_value() == (first_bad != nullptr), "validity verdict differs");
  fuzz::check(!error || *error == first_bad->offset, "first error position differs");
  fuzz::check(utf8::length(input) == expected.size(), "length() differs from the number of units");
  fuzz::check(reencoded == reference::sanitized(input), "re-encoded text differs from the sanitized input");
  fuzz::check(error || reencoded == input, "valid input does not round-trip");
  // Both counts go by the valid flag, so a U+FFFD spelled out in the input is not counted.
  fuzz::check(actual_replacements == replacements, "number of U+FFFD substitutions differs");

  // Stopping early: for_each reads exactly the units it was shown.
  if (!expected.empty()) {
    // A non-empty list means data[0] exists, and the remainder is a valid index. For 43 C3 A9 42
    // there are 3 units and 67 % 3 is 1, so the walk should end at 1 + 2 = 3.
    const std::size_t stop_after = data[0] % expected.size();
    std::size_t seen = 0;
    // The callback returns false on the unit at stop_after itself, which still counts as read.
    const std::size_t stopped_at = utf8::for_each(input, [&](utf8::Decoded) { return seen++ != stop_after; });
    const reference::Unit& last = expected[stop_after];
    fuzz::check(stopped_at == last.offset + last.length, "for_each read past the unit that stopped it");
  }
  return 0;
}
