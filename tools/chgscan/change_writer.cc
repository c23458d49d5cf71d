#include "change_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "escape_blocks.h"
#include "input_error.h"

namespace chgscan {

namespace {

// A header or a command line: two ranges of two numbers, a letter and a newline.
constexpr std::size_t kLongestHeader = 4 * kLongestNumber + 4;

char* put_range(char* out, std::int64_t start, std::int64_t count) {
  out = format_number(out, start);
  if (count != 1) {
    *out++ = ',';
    out = format_number(out, start + count - 1);
  }
  return out;
}

}  // namespace

// "1a1,3", "4,6d3", "5c5": an insertion or a deletion names the other file's
// position of the byte after the change point, not one less.
void ChangeWriter::write_header(const Change& c) {
  char* out = out_.reserve(kLongestHeader);
  if (c.first_count == 0) {
    out = format_number(out, c.first_start);
    *out++ = 'a';
    out = put_range(out, c.second_start, c.second_count);
  } else if (c.second_count == 0) {
    out = put_range(out, c.first_start, c.first_count);
    *out++ = 'd';
    out = format_number(out, c.second_start);
  } else {
    out = put_range(out, c.first_start, c.first_count);
    *out++ = 'c';
    out = put_range(out, c.second_start, c.second_count);
  }
  *out++ = '\n';
  out_.commit(out);
}

void ChangeWriter::write_commands(const Change& c) {
  char* out = out_.reserve(kLongestHeader);
  if (c.first_count > 0) {
    *out++ = 'd';
    out = format_number(out, c.first_start);
    *out++ = ' ';
    out = format_number(out, c.first_count);
    *out++ = '\n';
  }
  if (c.second_count > 0) {
    *out++ = 'a';
    out = format_number(out, c.first_start + c.first_count - 1);
    *out++ = ' ';
    out = format_number(out, c.second_count);
    *out++ = '\n';
  }
  out_.commit(out);
}

void ChangeWriter::write(const Change& change, ByteSource& first, ByteSource& second) {
  if (edit_script_) {
    write_commands(change);
    if (change.second_count > 0) {
      // Change positions are 1-based and ByteSource offsets 0-based, hence the minus one.
      copy_run(second, change.second_start - 1, change.second_count, nullptr);
      // Added even when the data ends in a newline, so the next command starts on its own line;
      // the count tells data from separator.
      out_.put('\n');
    }
    return;
  }
  write_header(change);
  if (change.first_count > 0) copy_run(first, change.first_start - 1, change.first_count, "< ");
  if (change.first_count > 0 && change.second_count > 0) out_.write("---\n");
  if (change.second_count > 0) copy_run(second, change.second_start - 1, change.second_count, "> ");
}

void ChangeWriter::copy_run(ByteSource& file, std::int64_t offset, std::int64_t count,
                            const char* prefix) {
  // A run starts with a prefix whatever state the previous one left.
  line_open_ = false;
  bool ended_with_newline = false;
  while (count > 0) {
    auto bytes = file.view(offset, 1);
    if (bytes.empty()) throw InputError{file.name(), 0, true};
    // The view may reach past the run, so it is cut to what remains.
    auto take = std::min<std::int64_t>(count, static_cast<std::int64_t>(bytes.size()));
    auto piece = bytes.first(static_cast<std::size_t>(take));
    if (prefix == nullptr)
      out_.write(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
    else
      list_bytes(piece, prefix);
    ended_with_newline = piece.back() == '\n';
    offset += static_cast<std::int64_t>(piece.size());
    count -= static_cast<std::int64_t>(piece.size());
  }
  // Closes a last line that the file's own bytes left open.
  if (prefix != nullptr && !ended_with_newline) out_.put('\n');
}

namespace {

// How each byte value is listed: itself, or a backslash and three octal
// digits. Four characters are always copied and `length` of them kept.
// Eight bytes, so that an entry is found by a scaled index alone.
struct alignas(8) Escape {
  char text[4];
  std::uint32_t length;
};

constexpr std::array<Escape, 256> make_escapes() {
  std::array<Escape, 256> table{};
  for (int b = 0; b < 256; ++b) {
    Escape& e = table[static_cast<std::size_t>(b)];
    if (b >= 32 && b <= 126) {
      e = Escape{{static_cast<char>(b), 0, 0, 0}, 1};
    } else {
      e = Escape{{'\\', static_cast<char>('0' + ((b >> 6) & 7)), static_cast<char>('0' + ((b >> 3) & 7)),
                  static_cast<char>('0' + (b & 7))},
                 4};
    }
  }
  return table;
}

constexpr std::array<Escape, 256> kEscapes = make_escapes();

// The longest escape; a line is broken once fewer than this many columns
// would be left before the break column.
constexpr int kWidestEscape = 4;
// The highest column a line can be at after a byte without being broken.
constexpr int kHighestUnbroken = kLineBreakColumn - kWidestEscape - 1;

// The pair table takes as long to make as some hundreds of kilobytes take
// to list; it is made once that much was listed, and used for long runs.
constexpr std::uint64_t kListedBeforePairs = std::uint64_t{1} << 20;
constexpr std::size_t kPairsWorthIt = 64;

}  // namespace

bool ChangeWriter::use_vector_escapes() {
  if (!vector_escapes_) vector_escapes_ = have_escape_blocks();
  return *vector_escapes_;
}

const PairEscapes& ChangeWriter::pair_escapes() {
  if (pairs_ == nullptr) {
    pairs_ = std::make_unique<PairEscapes>();
    for (unsigned first = 0; first < 256; ++first) {
      for (unsigned second = 0; second < 256; ++second) {
        unsigned char bytes[2] = {static_cast<unsigned char>(first), static_cast<unsigned char>(second)};
        std::uint16_t pair;
        std::memcpy(&pair, bytes, sizeof pair);
        const Escape& a = kEscapes[first];
        const Escape& b = kEscapes[second];
        char text[8] = {};
        std::memcpy(text, a.text, a.length);
        std::memcpy(text + a.length, b.text, b.length);
        std::memcpy(&pairs_->text[pair], text, sizeof text);
        pairs_->length[pair] = static_cast<unsigned char>(a.length + b.length);
      }
    }
  }
  return *pairs_;
}

void ChangeWriter::list_bytes(std::span<const unsigned char> bytes, const char* prefix) {
  // Each byte writes at most a prefix, an escape and a line break.
  constexpr std::size_t kPiece = 4096;
  constexpr std::size_t kMostPerByte = 2 + kWidestEscape + 1;
  // What a block of escapes writes fits in the room its bytes are given.
  static_assert(kEscapeBlockStore <= kEscapeBlock * kMostPerByte);
  int column = column_;
  bool line_open = line_open_;
  while (!bytes.empty()) {
    std::size_t n = std::min(bytes.size(), kPiece);
    char* out = out_.reserve(n * kMostPerByte);
    const unsigned char* p = bytes.data();
    const unsigned char* const end = p + n;
    while (p < end) {
      if (!line_open) {
        *out++ = prefix[0];
        *out++ = prefix[1];
        column = 2;
        line_open = true;
      }
      // Bytes that cannot reach the break column even as escapes, up to the
      // next newline byte, are copied without looking at the column.
      std::size_t safe = static_cast<std::size_t>((kHighestUnbroken - column) / kWidestEscape);
      std::size_t run = std::min(safe, static_cast<std::size_t>(end - p));
      if (const void* newline = std::memchr(p, '\n', run))
        run = static_cast<std::size_t>(static_cast<const unsigned char*>(newline) - p);
      const char* run_start = out;
      const unsigned char* stop = p + run;
      listed_ += run;
      if (run >= kEscapeBlock && use_vector_escapes()) {
        std::size_t blocks = run - run % kEscapeBlock;
        out = escape_blocks(p, blocks, out);
        p += blocks;
      } else if (run >= kPairsWorthIt && listed_ >= kListedBeforePairs) {
        const PairEscapes& pairs = pair_escapes();
#pragma GCC unroll 4
        for (; stop - p >= 2; p += 2) {
          std::uint16_t pair;
          std::memcpy(&pair, p, sizeof pair);
          std::memcpy(out, &pairs.text[pair], sizeof pairs.text[pair]);
          out += pairs.length[pair];
        }
      }
#pragma GCC unroll 4
      for (; p < stop; ++p) {
        const Escape& e = kEscapes[*p];
        std::memcpy(out, e.text, sizeof e.text);
        out += e.length;
      }
      column += static_cast<int>(out - run_start);
      if (p == end) break;

      // The byte that ended the run: a newline, or one near the break column.
      unsigned char b = *p++;
      if (b == '\n') {
        *out++ = '\n';
        line_open = false;
        continue;
      }
      const Escape& e = kEscapes[b];
      std::memcpy(out, e.text, sizeof e.text);
      out += e.length;
      column += e.length;
      if (column > kHighestUnbroken) {
        // A bare break: the line goes on without a new prefix.
        *out++ = '\n';
        column = 0;
      }
    }
    out_.commit(out);
    bytes = bytes.subspan(n);
  }
  column_ = column;
  line_open_ = line_open;
}

}  // namespace chgscan
