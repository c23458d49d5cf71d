/*
 * Turns one Change into text in either of two forms. The listing has a header, the first file's
 * bytes behind "< ", a "---" line when both sides have bytes, and the second file's behind "> ".
 * The edit script has a delete and an append command with byte counts, the latter followed by the
 * raw bytes. Both forms fetch data through copy_run, piece by piece; line_open_ and column_ carry
 * a listing line across pieces.
 */
#include "change_writer.h"

#include <algorithm>
#include <cstring>

#include "input_error.h"

namespace chgscan {

// Start 4 with count 3 gives "4,6"; count 1 gives just "4".
void ChangeWriter::write_range(std::int64_t start, std::int64_t count) {
  out_.write_number(start);
  if (count != 1) {
    out_.put(',');
    out_.write_number(start + count - 1);
  }
}

// "1a1,3", "4,6d3", "5c5": an insertion or a deletion names the other file's
// position of the byte after the change point, not one less.
void ChangeWriter::write_header(const Change& c) {
  if (c.first_count == 0) {
    out_.write_number(c.first_start);
    out_.put('a');
    write_range(c.second_start, c.second_count);
  } else if (c.second_count == 0) {
    write_range(c.first_start, c.first_count);
    out_.put('d');
    out_.write_number(c.second_start);
  } else {
    write_range(c.first_start, c.first_count);
    out_.put('c');
    write_range(c.second_start, c.second_count);
  }
  out_.put('\n');
}

void ChangeWriter::write_commands(const Change& c) {
  if (c.first_count > 0) {
    out_.write("d");
    out_.write_number(c.first_start);
    out_.put(' ');
    out_.write_number(c.first_count);
    out_.put('\n');
  }
  if (c.second_count > 0) {
    out_.write("a");
    // Positions are those of the unedited first file. Replacing bytes 4 to 6 by two others gives
    // "d4 3" and "a6 2"; a pure insertion before byte 4 has first_count 0 and appends after byte
    // 3.
    out_.write_number(c.first_start + c.first_count - 1);
    out_.put(' ');
    out_.write_number(c.second_count);
    out_.put('\n');
  }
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

// How each byte value is listed: itself, or a backslash and three octal digits.
struct Escapes {
  // Entries have no terminating NUL; `length` says how many of the four characters count.
  char text[256][4];
  unsigned char length[256];
  Escapes() {
    for (int b = 0; b < 256; ++b) {
      if (b >= 32 && b <= 126) {
        text[b][0] = static_cast<char>(b);
        length[b] = 1;
      } else {
        text[b][0] = '\\';
        // Three bits per digit, highest first: 9 becomes \011 and 200 becomes \310.
        text[b][1] = static_cast<char>('0' + ((b >> 6) & 7));
        text[b][2] = static_cast<char>('0' + ((b >> 3) & 7));
        text[b][3] = static_cast<char>('0' + (b & 7));
        length[b] = 4;
      }
    }
  }
};

const Escapes kEscapes;

}  // namespace

void ChangeWriter::list_bytes(std::span<const unsigned char> bytes, const char* prefix) {
  // Each byte writes at most a prefix, an escape and a line break.
  constexpr std::size_t kPiece = 4096;
  constexpr std::size_t kMostPerByte = 2 + 4 + 1;
  while (!bytes.empty()) {
    std::size_t n = std::min(bytes.size(), kPiece);
    char* out = out_.reserve(n * kMostPerByte);
    for (unsigned char b : bytes.first(n)) {
      if (!line_open_) {
        *out++ = prefix[0];
        *out++ = prefix[1];
        column_ = 2;
        line_open_ = true;
      }
      if (b == '\n') {
        *out++ = '\n';
        line_open_ = false;
        continue;
      }
      // Copies four characters whatever the length; the surplus is overwritten by the next output
      // or lies past what commit() receives, and stays within the seven reserved per byte.
      std::memcpy(out, kEscapes.text[b], 4);
      out += kEscapes.length[b];
      column_ += kEscapes.length[b];
      // Breaks once another four-character escape could reach the limit: column 2043 goes on,
      // since 2047 is still below 2048, while 2044 breaks.
      if (column_ + 4 >= kLineBreakColumn) {
        // A bare break: the line goes on without a new prefix.
        *out++ = '\n';
        column_ = 0;
      }
    }
    out_.commit(out);
    bytes = bytes.subspan(n);
  }
}

}  // namespace chgscan
