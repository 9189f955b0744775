// note_preview over bodies from 16 bytes to 16 MiB of several kinds of text,
// against a literal implementation that decodes the whole body, splits it into
// words, joins them and then cuts the result. Each run reports the heap
// allocations per call, counted by a replaced global operator new. Bodies of
// white space alone must be read to their end; for them, two yardsticks read
// the same bytes: a plain loop that skips ASCII white space a byte at a
// time, and memchr looking for a byte that is not there.
#include <benchmark/benchmark.h>

#include <app/dashboard_view_model.hpp>
#include <utf8/utf8.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_counter.hpp"

namespace {

// ---- The literal implementation: every step over the whole body ----

bool is_white_space(char32_t c) {
  static constexpr char32_t spaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                        0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                        0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (const char32_t s : spaces) {
    if (c == s) return true;
  }
  return false;
}

app::NotePreview literal_note_preview(const std::vector<app::NoteRecord>& notes) {
  if (notes.empty()) return {std::string(app::MISSING_LABEL), app::CardState::MissingNote};

  // Decode: the whole body to scalar values.
  std::vector<char32_t> scalars;
  utf8::for_each(notes.front().body, [&](utf8::Decoded unit) {
    scalars.push_back(unit.scalar);
    return true;
  });

  // Split into words at white space.
  std::vector<std::u32string> words;
  std::u32string word;
  for (std::size_t i = 0; i < scalars.size(); ++i) {
    // An ill-formed byte decodes to U+FFFD, which is not white space.
    if (is_white_space(scalars[i])) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += scalars[i];
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  if (words.empty()) return {std::string(app::MISSING_LABEL), app::CardState::MissingNote};

  // Join with single spaces.
  std::u32string joined;
  for (const std::u32string& w : words) {
    if (!joined.empty()) joined += U' ';
    joined += w;
  }

  // Count and cut.
  if (joined.size() > app::PREVIEW_MAX_CHARACTERS) {
    joined.resize(app::PREVIEW_MAX_CHARACTERS - 3);
    joined += U"...";
  }
  std::string text;
  for (const char32_t c : joined) {
    char bytes[utf8::max_encoded_length];
    text.append(bytes, utf8::encode(c, bytes));
  }
  return {std::move(text), app::CardState::Ready};
}

// ---- Bodies ----

enum class Body : std::uint8_t { Prose, Cjk, Emoji, WhiteSpace, IllFormed, AsciiSpace, UnicodeSpace, MixedSpace };

constexpr Body all_bodies[] = {Body::Prose,     Body::Cjk,        Body::Emoji,        Body::WhiteSpace,
                               Body::IllFormed, Body::AsciiSpace, Body::UnicodeSpace, Body::MixedSpace};

// `size` bytes (to within one character) of one kind of text.
std::string make_body(Body kind, std::size_t size) {
  std::string_view piece;
  switch (kind) {
    case Body::Prose: piece = "the quick brown fox jumps over the lazy dog, then rests.\n"; break;
    case Body::Cjk: piece = "\u4eca\u65e5\u306f\u3001\u4e16\u754c\uff01\u6f22\u5b57\u3068\u304b\u306a "; break;
    case Body::Emoji: piece = "\U0001F600\U0001F680\U0001F30D \U0001F44D\U0001F3FD\U0001F389 "; break;
    // Long runs of mixed white space, ASCII and not, between short words.
    case Body::WhiteSpace: piece = "a \t\r\n  \u3000\u00a0\u2003 \n\n\t  b\u2028   \t"; break;
    // Truncated sequences, stray continuation bytes and bytes never valid.
    case Body::IllFormed: piece = "ok \xE2\x82 \x80\xBF \xC0\xAF \xF5 \xED\xA0\x80 x\xF0\x9F\x98 "; break;
    // White space alone, mostly spaces and line ends: read to its end.
    case Body::AsciiSpace: piece = "    \n  \t \r\n        \n\n   \t\t \v\f  \n"; break;
    // White space alone outside ASCII, mostly the ideographic space.
    case Body::UnicodeSpace:
      piece = "\u3000\u3000\u2028\u3000\u00a0\u3000\u2003\u3000\u3000\u2029\u202f\u3000\u205f\u1680\u0085\u2000\u200a";
      break;
    // White space alone, ASCII and not in turn, every kind outside ASCII.
    case Body::MixedSpace:
      piece = " \u3000\t\u00a0\n\u2028 \u2003\r\n\u205f  \u1680\u0085 \u2000\u200a\t\u2029\u202f \u3000";
      break;
  }
  std::string body;
  body.reserve(size + piece.size());
  while (body.size() < size) body += piece;
  body.resize(size);  // may cut the last character: ordinary for an ill-formed tail
  return body;
}

constexpr const char* body_name(Body kind) noexcept {
  switch (kind) {
    case Body::Prose: return "prose";
    case Body::Cjk: return "cjk";
    case Body::Emoji: return "emoji";
    case Body::WhiteSpace: return "white_space";
    case Body::IllFormed: return "ill_formed";
    case Body::AsciiSpace: return "ascii_space";
    case Body::UnicodeSpace: return "unicode_space";
    case Body::MixedSpace: return "mixed_space";
  }
  return "?";
}

template <class Preview>
void run(benchmark::State& state, Body kind, Preview preview) {
  const std::vector<app::NoteRecord> notes{{"", make_body(kind, static_cast<std::size_t>(state.range(0)))}};
  const std::uint64_t before = bench::allocation_count();
  for (auto _ : state) {
    benchmark::DoNotOptimize(notes.data());
    app::NotePreview result = preview(notes);
    benchmark::DoNotOptimize(result.text.data());
    benchmark::ClobberMemory();
  }
  const auto calls = static_cast<double>(state.iterations());
  state.counters["allocs_per_call"] = static_cast<double>(bench::allocation_count() - before) / calls;
}

void note_preview(benchmark::State& state, Body kind) {
  run(state, kind, [](const std::vector<app::NoteRecord>& notes) { return app::note_preview(notes); });
}

void literal(benchmark::State& state, Body kind) { run(state, kind, literal_note_preview); }

// The yardsticks of a body of white space: the bytes read to their end a
// byte at a time, skipping ASCII white space, and by memchr for a byte none
// of them is. Each gives the count of bytes read.
std::size_t byte_loop(std::string_view body) {
  std::size_t at = 0;
  while (at < body.size() && (body[at] == ' ' || static_cast<unsigned char>(body[at] - '\t') <= '\r' - '\t')) ++at;
  return at;
}

std::size_t memchr_read(std::string_view body) {
  const void* found = std::memchr(body.data(), 'x', body.size());
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - body.data()) : body.size();
}

template <std::size_t (*read)(std::string_view)>
void yardstick(benchmark::State& state) {
  const std::string body = make_body(Body::AsciiSpace, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(body.data());
    std::size_t read_bytes = read(body);
    benchmark::DoNotOptimize(read_bytes);
    benchmark::ClobberMemory();
  }
}

// Sizes 16 B, 64 B, 200 B (a typical note), 1 KiB, ... 16 MiB, and 10 MB.
void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t size = 16; size <= (16 << 20); size *= 4) {
    b->Arg(size);
    if (size == 64) b->Arg(200);
  }
  b->Arg(10'000'000);
}

// The literal version reads the whole body; past 1 MiB it only takes time.
void literal_sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t size = 16; size <= (1 << 20); size *= 4) {
    b->Arg(size);
    if (size == 64) b->Arg(200);
  }
}

void register_all() {
  for (const Body kind : all_bodies) {
    benchmark::RegisterBenchmark((std::string("note_preview/") + body_name(kind)).c_str(), note_preview, kind)
        ->Apply(sizes);
    benchmark::RegisterBenchmark((std::string("literal/") + body_name(kind)).c_str(), literal, kind)
        ->Apply(literal_sizes);
  }
  benchmark::RegisterBenchmark("byte_loop/ascii_space", yardstick<byte_loop>)->Apply(sizes);
  benchmark::RegisterBenchmark("memchr/ascii_space", yardstick<memchr_read>)->Apply(sizes);
}

}  // namespace

int main(int argc, char** argv) {
  // The literal version must agree with note_preview, or the comparison means nothing.
  for (const Body kind : all_bodies) {
    for (const std::size_t size : {0u, 16u, 200u, 5000u}) {
      const std::vector<app::NoteRecord> notes{{"", make_body(kind, size)}};
      if (!(app::note_preview(notes) == literal_note_preview(notes))) {
        std::fprintf(stderr, "literal_note_preview disagrees with note_preview on %s, %zu bytes\n", body_name(kind),
                     size);
        return 1;
      }
    }
  }
  // The yardsticks read every byte of the white space, as note_preview must.
  const std::string spaces = make_body(Body::AsciiSpace, 5000);
  if (byte_loop(spaces) != spaces.size() || memchr_read(spaces) != spaces.size()) {
    std::fprintf(stderr, "a yardstick stops short of the end of the white space\n");
    return 1;
  }
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
