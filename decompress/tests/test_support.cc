/*
 * Supports the decompression tests with scratch files, runs of system tools, generated inputs and
 * writers for compressed data. Tools exchange data with the tests through files in one scratch
 * directory that lives as long as the process. Hand-made streams are built with BitWriter, which
 * lzw_compress also uses for its groups of codes. expand() then feeds any such stream through a
 * fresh Decompressor and reports bytes, error and message together.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "decompress/crc32.h"
#include "decompress/zstream.h"

namespace decompress::testing {
namespace fs = std::filesystem;

namespace {
// Ties the directory's life to an object. The random number in the name keeps test programs
// running at the same time apart.
struct Scratch {
  std::string path;
  Scratch() {
    std::random_device rd;
    path = (fs::temp_directory_path() / ("decompress-tests-" + std::to_string(rd()))).string();
    fs::create_directories(path);
  }
  ~Scratch() {
    // Errors during removal are ignored, as an exception leaving a destructor would end the
    // program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};
}  // namespace

const std::string& scratch_directory() {
  // Created on first use and destroyed at normal program exit, so a run that is killed leaves its
  // directory behind.
  static Scratch scratch;
  return scratch.path;
}

std::string write_scratch_file(const std::string& name, const std::string& bytes) {
  std::string path = scratch_directory() + "/" + name;
  // The temporary stream is closed at the end of this statement, so the data has reached the file
  // before a tool opens it.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string run_tool(const std::string& command, const std::string& input) {
  static int serial = 0;
  std::string in = write_scratch_file("tool-in-" + std::to_string(serial), input);
  // The number advances only here, after the input name has used it, so both files of a run share
  // it: tool-in-0 and tool-out-0.
  std::string out = scratch_directory() + "/tool-out-" + std::to_string(serial++);
  // The redirections bind to the last command of the line, so in a pipeline the input would not
  // reach the first one.
  std::string line = command + " < '" + in + "' > '" + out + "'";
  int status = std::system(line.c_str());
  EXPECT_EQ(status, 0) << line;
  std::string result = read_file(out);
  fs::remove(in);
  fs::remove(out);
  return result;
}

bool have_tool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string random_bytes(std::size_t size, std::uint32_t seed) {
  // Each call has its own generator, so the bytes depend on size and seed alone and not on earlier
  // calls.
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

std::string sample_text(std::size_t size) {
  static const char* words[] = {"make", "target", "rule", "macro", "recipe", "the", "of",
                                "a",    "file",   "is",   "out",   "date",   "to", "\n"};
  std::mt19937 gen(7);
  std::string s;
  while (s.size() < size) {
    s += words[gen() % 14];
    s += ' ';
  }
  // The loop can overshoot by part of a word; this cuts to the exact size.
  s.resize(size);
  return s;
}

Expansion expand(const std::string& compressed, std::size_t read_size, std::size_t feed_size) {
  Decompressor z;
  Expansion e;
  std::size_t at = 0;
  e.open_result = zstream_open(z, [&](unsigned char* buf, std::size_t n) -> long {
    std::size_t k = std::min({n, feed_size, compressed.size() - at});
    std::memcpy(buf, compressed.data() + at, k);
    at += k;
    return static_cast<long>(k);
  });
  if (e.open_result == 1) {
    std::vector<unsigned char> buf(read_size);
    for (;;) {
      long n = zstream_read(z, buf.data(), buf.size());
      e.last_read = n;
      if (n <= 0) break;
      e.largest_piece = std::max(e.largest_piece, static_cast<std::size_t>(n));
      e.bytes.append(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(n));
    }
    zstream_close(z, 0);
  }
  e.error = z.error;
  const char* text = zstream_error(z);
  e.message = text ? text : "";
  return e;
}

// New bits go above the count_ bits still waiting, of which there are at most 7 between calls.
// Putting 97 and then 259 with 9 bits each writes 0x61 and 0x06 and leaves two bits with value 2,
// which align() turns into 0x02.
void BitWriter::put(std::uint32_t value, unsigned bits) {
  acc_ |= static_cast<std::uint64_t>(value & ((1ull << bits) - 1)) << count_;
  count_ += bits;
  while (count_ >= 8) {
    bytes_ += static_cast<char>(acc_ & 0xFF);
    acc_ >>= 8;
    count_ -= 8;
  }
}

// Sends one bit at a time from the top: code 6 of length 3 goes out as 1, 1, 0 and fills the low
// bits of an empty byte with the value 3.
void BitWriter::put_code(std::uint32_t code, unsigned length) {
  for (unsigned i = length; i-- > 0;) put((code >> i) & 1, 1);
}

void BitWriter::align() {
  if (count_ > 0) put(0, 8 - count_);
}

// Pads the stream to a byte boundary, so calling it between two puts changes what follows. A
// second call in a row adds nothing.
const std::string& BitWriter::bytes() {
  align();
  return bytes_;
}

std::vector<std::uint32_t> canonical_codes(const std::vector<std::uint8_t>& lengths) {
  std::uint32_t count[16] = {}, next[16] = {};
  for (auto l : lengths) ++count[l];
  count[0] = 0;
  std::uint32_t code = 0;
  // The first code of a length is the first code of the previous length plus the number of codes
  // there, doubled.
  for (int len = 1; len < 16; ++len) next[len] = code = (code + count[len - 1]) << 1;
  std::vector<std::uint32_t> codes(lengths.size());
  for (std::size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s]) codes[s] = next[lengths[s]]++;
  return codes;
}

std::string gzip_member(const std::string& deflate, const std::string& original, int flags,
                        const std::string& header_extra) {
  std::string m = {'\x1f', '\x8b', 8, static_cast<char>(flags), 0, 0, 0, 0, 0, 3};
  m += header_extra;
  m += deflate;
  // Lowest byte first, as the gzip trailer stores both the checksum and the size.
  auto le32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  le32(crc32_update(0, reinterpret_cast<const unsigned char*>(original.data()), original.size()));
  le32(static_cast<std::uint32_t>(original.size()));
  return m;
}

std::string lzw_compress(const std::string& input, const LzwOptions& options) {
  const unsigned last_code = (1u << options.max_bits) - 1;
  const unsigned first_free = options.block_mode ? 257 : 256;
  std::string out = {'\x1f', '\x9d',
                     static_cast<char>((options.block_mode ? 0x80 : 0) |
                                       (options.stated_bits ? options.stated_bits : options.max_bits))};

  // The writer follows the decoder's view of the width: before each code
  // it changes width when the decoder's next free code outgrows it (or a
  // clear was sent), padding the current group to its full size.
  BitWriter group;
  unsigned in_group = 0, bits = 9, max_code = 511;
  unsigned decoder_free = first_free;
  bool clear_pending = false, first = true;
  // Eight codes of `bits` bits fill exactly `bits` bytes, so that is the full group size. Three
  // 9-bit codes take 4 bytes and are padded to 9.
  auto flush_group = [&] {
    std::string g = group.bytes();
    if (in_group > 0) g.resize(bits, '\0');
    out += g;
    group = BitWriter();
    in_group = 0;
  };
  auto emit = [&](unsigned code) {
    // Checked before the code is written, because the new width already applies to it. When
    // decoder_free reaches 512, the old group is padded and this code goes out with 10 bits.
    if (clear_pending || (decoder_free != 0 && decoder_free > max_code)) {
      flush_group();
      if (decoder_free > max_code) max_code = (1u << ++bits) - 1;
      if (clear_pending) bits = 9, max_code = 511, clear_pending = false;
    }
    group.put(code, bits);
    if (++in_group == 8) {
      out += group.bytes();
      group = BitWriter();
      in_group = 0;
    }
    if (options.block_mode && code == 256) {
      clear_pending = true;
      // The first code after a clear steps this to 257, the value block mode starts with.
      decoder_free = 256;
    } else if (!first && decoder_free != 0) {
      // 0 stands for a full table. It also stops the width from growing past max_bits.
      decoder_free = decoder_free == last_code ? 0 : decoder_free + 1;
    }
    // The first code defines no entry, as no string comes before it.
    first = false;
  };

  // dict[w * 256 + c]: the code of string w followed by byte c, 0 if none.
  std::vector<std::uint32_t> dict(std::size_t{last_code + 1} * 256, 0);
  unsigned next_entry = first_free;
  bool have = false;
  unsigned w = 0;
  for (unsigned char c : input) {
    if (!have) {
      w = c;
      have = true;
      continue;
    }
    // 0 can mean "none" because entries are numbered from 256 or 257 upwards.
    std::uint32_t& known = dict[std::size_t{w} * 256 + c];
    if (known != 0) {
      w = known;
      continue;
    }
    // The string cannot be extended, so its code is sent and matching restarts at c. For "abab"
    // this sends 97 and 98 while defining 257 as "ab"; the end of the input then sends 257.
    emit(w);
    if (next_entry <= last_code) {
      known = next_entry++;
    } else if (options.clear_when_full && options.block_mode) {
      // Sent after w and before the reset, so the decoder still has the entry for w when it reads
      // that code.
      emit(256);
      std::fill(dict.begin(), dict.end(), 0);
      next_entry = 257;
    }
    w = c;
  }
  // Empty input never sets w, and the result is the 3-byte header alone.
  if (have) emit(w);
  // The last group is cut to the bytes that hold its codes.
  out += group.bytes();
  return out;
}

}  // namespace decompress::testing
