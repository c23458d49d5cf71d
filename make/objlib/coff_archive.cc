/*
 * Recognises and reads "!<arch>" archives, single i386 objects and PE images, working on the
 * HandleState that its functions share. probe sets the kind, the format and, for objects, the
 * header offset. next_member then steps from header to header and leaves one member current;
 * member_info, touch_member and scan_symbols work on that member through the positions it stored.
 * member_from_symbol_index looks a symbol up in the archive's index and walks the list again to
 * reach the member. Sizes and offsets found in the file are checked against its real length before
 * buffers are sized from them.
 */
#include "make/objlib/coff_archive.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace objlib::coff {
namespace {

constexpr char kArchiveMagic[] = "!<arch>\n";
constexpr std::size_t kMagicSize = 8;
constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kPeSearchLength = 1024;
constexpr std::size_t kSymbolEntrySize = 18;
constexpr std::uint8_t kClassExternal = 2;
constexpr std::uint8_t kClassStatic = 3;
constexpr std::uint8_t kClassFile = 0x67;
constexpr std::uint8_t kClassLine = 0x68;

// Field places in a member header.
struct Field {
  std::size_t offset, size;
};
constexpr Field kName{0, 16}, kDate{16, 12}, kOwner{28, 6}, kGroup{34, 6}, kMode{40, 8}, kSize{48, 10};

using Header = std::array<char, kHeaderSize>;

// The view points into header, so the header must outlive it.
std::string_view field(const Header& header, Field f) { return std::string_view(header.data() + f.offset, f.size); }

// A number read from the start of a field up to its first blank (or
// anything else that is not a digit) or its end.
std::uint64_t number(std::string_view text, unsigned base) {
  // "100644  " in base 8 gives 33188. A field that starts with a blank or a sign gives 0, so
  // callers cannot tell an empty field from a zero.
  std::uint64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch >= static_cast<char>('0' + base)) break;
    value = value * base + static_cast<unsigned>(ch - '0');
    // The value was at most 48 bits wide before this digit, so the multiplication above cannot
    // overflow 64 bits.
    if (value > 0xFFFFFFFFFFFFull) break;  // beyond any field width; stop growing
  }
  return value;
}

bool only_blanks(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return ch == ' '; });
}

// Built from single bytes, so neither the alignment of p nor the byte order of the host matters.
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::string long_name(const std::string& table, std::uint64_t offset) {
  if (offset >= table.size()) return {};
  // The explicit length 3 keeps the NUL in the set of terminators; without it the view would stop
  // before the NUL.
  std::size_t end = table.find_first_of(std::string_view("/\n\0", 3), static_cast<std::size_t>(offset));
  if (end == std::string::npos) end = table.size();
  return table.substr(static_cast<std::size_t>(offset), end - static_cast<std::size_t>(offset));
}

std::string member_name(const HandleState& state, const Header& header) {
  std::string_view name = field(header, kName);
  // This test must come before the search for a slash: "/25" has its slash at position 0 and would
  // give an empty name. Here the digits are an offset into long_names, so the "//" table has to be
  // loaded first, which next_member does when it passes it.
  if (name[0] == '/' && name[1] >= '0' && name[1] <= '9')
    return long_name(state.long_names, number(name.substr(1), 10));
  // "main.o/" followed by blanks gives "main.o"; blanks before the slash stay part of the name.
  std::size_t slash = name.find('/');
  if (slash != std::string_view::npos) return std::string(name.substr(0, slash));
  // Formats that end names with blanks instead of "/".
  std::size_t last = name.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(name.substr(0, last + 1));
}

// The two places are equal for an object and for an archive member. They differ for a PE image,
// whose header lies behind the signature while its offsets count from 0.
struct SymbolSource {
  std::int64_t header;  // the COFF file header
  std::int64_t base;    // what the symbol table offset counts from
};

}  // namespace

void probe(HandleState& state) {
  ByteStorage& storage = *state.storage;
  char magic[kMagicSize];
  std::uint8_t file_header[kFileHeaderSize];
  // The tests run from the strictest place to the loosest: magic at 0, machine word at 0, then a
  // search. When none fits, kind stays as it was, and the caller can try another format.
  if (storage.read_exact(0, magic, kMagicSize) && std::memcmp(magic, kArchiveMagic, kMagicSize) == 0) {
    state.kind = LibraryKind::kLibrary;
  } else if (storage.read_exact(0, file_header, kFileHeaderSize) && le16(file_header) == kMachineI386) {
    state.kind = LibraryKind::kObject;
    state.coff_header_offset = 0;
  } else {
    // In an image the COFF header follows other data, so its signature is searched for in the
    // first 1024 bytes. A shorter file is fine, as only the bytes really read are searched.
    std::vector<std::uint8_t> head(kPeSearchLength);
    long got = storage.read_at(0, head.data(), head.size());
    // The last two bytes are the machine word 0x014C in little-endian order, so images for other
    // machines are not matched.
    static constexpr std::uint8_t kPeSignature[] = {'P', 'E', 0, 0, 0x4C, 0x01};
    if (got > 0) {
      auto end = head.begin() + got;
      auto found = std::search(head.begin(), end, std::begin(kPeSignature), std::end(kPeSignature));
      if (found != end) {
        state.kind = LibraryKind::kObject;
        state.is_pe_image = true;
        // Skips the four signature bytes to reach the machine word: a signature found at 128 gives
        // a header offset of 132.
        state.coff_header_offset = (found - head.begin()) + 4;
      }
    }
  }
  if (state.kind != LibraryKind::kUnknown) state.format = "coff";
}

Result<std::optional<std::string>> next_member(HandleState& state) {
  // Once ended is set, further calls keep returning an empty result until restart() clears it.
  if (state.kind != LibraryKind::kLibrary || state.ended) return std::optional<std::string>{};
  // Computed from the previous member's fields before they are replaced. A header at 8 with a size
  // of 101 has a padded size of 102, so the next header is at 8 + 60 + 102 = 170.
  std::int64_t position = state.started ? state.header_position + static_cast<std::int64_t>(kHeaderSize) + state.padded_size
                                        : static_cast<std::int64_t>(kMagicSize);
  state.started = true;
  // Drops the cached info too; otherwise member_info would answer with the previous member's data.
  state.forget_member();
  std::int64_t file_size = state.storage->size();
  for (;;) {
    Header header;
    // An unknown file size, a header cut off by the end of the file and a failed read all end the
    // list quietly instead of giving an error.
    if (file_size < 0 || position + static_cast<std::int64_t>(kHeaderSize) > file_size ||
        !state.storage->read_exact(position, header.data(), kHeaderSize)) {
      state.ended = true;
      return std::optional<std::string>{};
    }
    std::uint64_t size = number(field(header, kSize), 10);
    // An odd size is followed by one filler byte, so 7 becomes 8. A size field without digits
    // gives 0, yet the position still moves on by the header size, so the loop cannot stand still.
    std::int64_t padded = static_cast<std::int64_t>(size + (size & 1));
    std::string_view name = field(header, kName);
    std::int64_t content = position + static_cast<std::int64_t>(kHeaderSize);
    // The index and the name table are passed over inside this loop, so callers see only real
    // members. The blanks are checked because "/25" also starts with a slash but names a member.
    if (name[0] == '/' && only_blanks(name.substr(1))) {
      // The symbol index.
    } else if (name.substr(0, 2) == "//" && only_blanks(name.substr(2))) {
      // The long-name table; only the part inside the file is kept.
      std::int64_t available = std::min<std::int64_t>(static_cast<std::int64_t>(size), file_size - content);
      // Sized by what the file holds, so a huge number in the size field cannot cause a huge
      // allocation.
      state.long_names.assign(static_cast<std::size_t>(std::max<std::int64_t>(available, 0)), '\0');
      if (!state.long_names.empty() &&
          !state.storage->read_exact(content, state.long_names.data(), state.long_names.size()))
        state.long_names.clear();
    } else if (name.substr(0, 7) == "/SYM64/" && only_blanks(name.substr(7))) {
      // The symbol index of archives with 64-bit offsets.
    } else {
      // From here the member is current: member_info and touch_member use header_position,
      // scan_symbols uses member_position, and the next call needs padded_size. A member whose
      // content runs past the end of the file is still returned; the call after it ends the list.
      state.header_position = position;
      state.member_position = content;
      state.padded_size = padded;
      state.member_name = member_name(state, header);
      state.has_member = true;
      return std::optional<std::string>{state.member_name};
    }
    position = content + padded;
  }
}

Result<MemberInfo> member_info(HandleState& state) {
  if (!state.has_member) return fatal("armember");
  // The cached copy holds until next_member, touch_member or a restart drops it.
  if (state.info) return *state.info;
  Header header;
  if (!state.storage->read_exact(state.header_position, header.data(), kHeaderSize)) return fatal("armember");
  MemberInfo info;
  info.time = static_cast<TimeStamp>(static_cast<std::uint32_t>(number(field(header, kDate), 10)));
  // Cut to 32 bits, so 4294967297 would show as 1; next_member steps with the uncut number.
  info.size = static_cast<std::uint32_t>(number(field(header, kSize), 10));
  // The mode is the one octal field of the header; the other numbers are decimal.
  info.mode = static_cast<std::uint32_t>(number(field(header, kMode), 8));
  info.owner = static_cast<std::uint32_t>(number(field(header, kOwner), 10));
  info.group = static_cast<std::uint32_t>(number(field(header, kGroup), 10));
  info.object_kind = kObject386;
  info.name = member_name(state, header);
  state.info = info;
  return info;
}

Result<bool> touch_member(HandleState& state) {
  // Having no current member is a plain false here, while member_info and scan_symbols treat it as
  // a fatal error.
  if (!state.has_member) return false;
  // The whole field is written so that no digit of a longer old date is left.
  char date[kDate.size + 1];
  // A 32-bit number has at most ten digits, so the text is exactly 12 characters: 1700000000 is
  // followed by two blanks. The extra byte of the buffer takes the NUL, which is not written to
  // the file.
  std::snprintf(date, sizeof date, "%-12lu",
                static_cast<unsigned long>(static_cast<std::uint32_t>(state.environment->clock())));
  // The cached info holds the old date; dropping it makes the next member_info read the header
  // again.
  state.info.reset();
  return state.storage->write_at(state.header_position + static_cast<std::int64_t>(kDate.offset), date, kDate.size);
}

Result<bool> scan_symbols(HandleState& state, const SymbolCallback& callback) {
  SymbolSource source;
  if (state.kind == LibraryKind::kLibrary) {
    if (!state.has_member) return fatal("armember");
    source = {state.member_position, state.member_position};
  } else if (state.kind == LibraryKind::kObject) {
    // A PE image counts its symbol table from the start of the file.
    source = {state.coff_header_offset, state.is_pe_image ? 0 : state.coff_header_offset};
  } else {
    return false;
  }
  ByteStorage& storage = *state.storage;
  std::uint8_t file_header[kFileHeaderSize];
  if (!storage.read_exact(source.header, file_header, kFileHeaderSize)) return false;
  // Bytes 8 to 11 of the file header hold the offset of the symbol table and bytes 12 to 15 the
  // number of its entries.
  std::int64_t table = source.base + le32(file_header + 8);
  std::int64_t count = le32(file_header + 12);
  std::int64_t file_size = storage.size();
  // No symbols is a success, not a failure. A file size of -1 also leaves here, which keeps the
  // subtractions below from going negative.
  if (count == 0 || table >= file_size) return true;
  // Entries beyond the end of the file do not exist.
  count = std::min<std::int64_t>(count, (file_size - table) / static_cast<std::int64_t>(kSymbolEntrySize));

  // The string table follows the last symbol entry directly, so its place depends on the count as
  // limited above.
  std::int64_t strings_at = table + count * static_cast<std::int64_t>(kSymbolEntrySize);
  std::string strings;
  std::uint8_t length_bytes[4];
  if (storage.read_exact(strings_at, length_bytes, 4)) {
    // The length counts its own four bytes, so 4 or less means that there are no strings.
    std::int64_t length = std::min<std::int64_t>(le32(length_bytes), file_size - strings_at);
    if (length > 4) {
      strings.assign(static_cast<std::size_t>(length), '\0');
      if (!storage.read_exact(strings_at, strings.data(), strings.size())) strings.clear();
    }
  }
  auto string_at = [&](std::uint32_t offset) -> std::string {
    // Offsets count from the start of the length field, which is why strings keeps those four
    // bytes: the first name is at offset 4. Offsets outside the table give an empty name.
    if (offset < 4 || offset >= strings.size()) return {};
    std::size_t end = strings.find('\0', offset);
    return strings.substr(offset, (end == std::string::npos ? strings.size() : end) - offset);
  };

  // Filled while the entries are read in order, so a symbol placed before its section's own symbol
  // does not see that section's kind yet.
  std::map<int, unsigned> section_kind;  // filled from the section symbols
  std::vector<std::uint8_t> entry(kSymbolEntrySize);
  for (std::int64_t index = 0; index < count; ++index) {
    if (!storage.read_exact(table + index * static_cast<std::int64_t>(kSymbolEntrySize), entry.data(), entry.size()))
      break;
    std::string name;
    // Four zero bytes mean that the next four hold an offset into the string table. Otherwise the
    // name is stored in place, and one of exactly eight characters has no NUL, hence the bounded
    // length.
    if (entry[0] == 0 && entry[1] == 0 && entry[2] == 0 && entry[3] == 0) {
      name = string_at(le32(entry.data() + 4));
    } else {
      const char* text = reinterpret_cast<const char*>(entry.data());
      name.assign(text, strnlen(text, 8));
    }
    std::uint32_t value = le32(entry.data() + 8);
    // The sign matters: the stored word 0xFFFF becomes -1, which marks an absolute symbol.
    int section = static_cast<std::int16_t>(le16(entry.data() + 12));
    std::uint8_t storage_class = entry[16];
    int aux = entry[17];

    if (!name.empty() && name[0] == '.' && section >= 0 && section <= 9) {
      unsigned kind = kSymbolOtherSection;
      if (name == ".text") kind = kSymbolCode;
      else if (name == ".data") kind = kSymbolData;
      else if (name == ".bss" || name == ".const") kind = kSymbolUninitialised;
      section_kind[section] = kind;
    }
    // Section 0 means the symbol is only referred to here. A section with no recorded kind counts
    // as code.
    auto kind_of_section = [&] {
      if (section == 0) return static_cast<unsigned>(kSymbolUndefined);
      if (section == -1) return static_cast<unsigned>(kSymbolAbsolute);
      auto found = section_kind.find(section);
      return found == section_kind.end() ? static_cast<unsigned>(kSymbolCode) : found->second;
    };
    unsigned flags = 0;
    if (storage_class == kClassExternal) {
      flags = kSymbolGlobal | kind_of_section();
    } else if (storage_class == kClassStatic) {
      flags = kind_of_section();
    } else if (storage_class == kClassLine) {
      flags = kSymbolLineNumber;
    } else if (section == -1) {
      flags = kSymbolAbsolute;
    }
    if (storage_class == kClassFile) {
      // The file name fills the auxiliary entries.
      std::string file;
      // The entry buffer is reused here, so the value, section, class and aux count must have been
      // taken from it before. Each auxiliary entry adds 18 bytes, so two hold a name of up to 36
      // characters; a NUL ends a shorter one.
      for (int i = 0; i < aux; ++i) {
        if (!storage.read_exact(table + (index + 1 + i) * static_cast<std::int64_t>(kSymbolEntrySize), entry.data(),
                                entry.size()))
          break;
        file.append(reinterpret_cast<const char*>(entry.data()), entry.size());
      }
      name = file.substr(0, file.find('\0'));
      flags = 0;
    }
    SymbolRecord symbol;
    symbol.name = name.substr(0, kMaxSymbolName);
    symbol.section = section;
    symbol.value = value;
    symbol.flags = flags;
    // A callback that returns false stops the scan, and the scan still counts as successful.
    if (!callback(symbol)) return true;
    // Auxiliary entries are not symbols. With index 5 and two of them, the loop's own increment
    // then leads to entry 8.
    index += aux;
  }
  return true;
}

Result<std::optional<std::string>> member_from_symbol_index(HandleState& state, std::string_view symbol) {
  const std::optional<std::string> none;
  if (state.kind != LibraryKind::kLibrary) return none;
  ByteStorage& storage = *state.storage;
  const std::int64_t file_size = storage.size();
  const std::int64_t content = static_cast<std::int64_t>(kMagicSize + kHeaderSize);
  Header header;
  // The index is accepted only as the very first member, directly behind the magic.
  if (file_size < content || !storage.read_exact(static_cast<std::int64_t>(kMagicSize), header.data(), kHeaderSize))
    return none;
  std::string_view name = field(header, kName);
  if (name[0] != '/' || !only_blanks(name.substr(1))) return none;
  // A count, that many member-header offsets and the names, NUL-ended;
  // the numbers are big-endian 32-bit. Only what the file holds is read.
  std::int64_t size = std::min<std::int64_t>(static_cast<std::int64_t>(number(field(header, kSize), 10)),
                                             file_size - content);
  if (size < 4) return none;
  std::string index(static_cast<std::size_t>(size), '\0');
  if (!storage.read_exact(content, index.data(), index.size())) return none;
  auto be32 = [&](std::size_t at) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(index.data() + at);
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  };
  // Held in 64 bits so that 4 + 4 * count cannot wrap, even for the largest 32-bit count, and the
  // check below stays valid.
  const std::uint64_t count = be32(0);
  if (4 + 4 * count > index.size()) return none;
  std::size_t names = static_cast<std::size_t>(4 + 4 * count);
  std::optional<std::int64_t> offset;
  // Name i belongs to offset i: with three symbols the names start at 16, and the offset for the
  // second name is at 8. The first match wins.
  for (std::uint64_t i = 0; i < count && names < index.size(); ++i) {
    std::size_t end = index.find('\0', names);
    if (end == std::string::npos) end = index.size();
    if (std::string_view(index).substr(names, end - names) == symbol) {
      offset = be32(static_cast<std::size_t>(4 + 4 * i));
      break;
    }
    names = end + 1;
  }
  if (!offset) return none;
  // Walks from the start instead of jumping to the offset, so that the long-name table is loaded
  // and the state is as after ordinary next_member calls. If no header starts at the offset, the
  // result is empty and the handle is left at the end of the list.
  state.restart();
  for (;;) {
    auto member = next_member(state);
    if (!member.ok() || !member->has_value()) return member;
    if (state.header_position == *offset) return member;
  }
}

}  // namespace objlib::coff
