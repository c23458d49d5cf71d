/*
 * Walks the members of an OMF file record by record, reads and rewrites the comments that carry
 * their attributes, and lists their symbols. probe settles the kind and page size that next_member
 * relies on; next_member sets the current member in the shared HandleState, and member_info,
 * touch_member and scan_symbols start from that member's header record. Offsets are computed
 * afresh from member_position on each call. The attribute functions look only at the comments
 * directly behind the header, while scan_symbols goes on to MODEND. An unreadable record arrives
 * as a MODEND, which also ends the loops on damaged files.
 */
#include "make/objlib/omf_library.h"

#include <cctype>
#include <cstdio>

#include "make/objlib/dos_time.h"
#include "make/objlib/omf_record.h"

namespace objlib::omf {
namespace {

// Comment records: content is comment type, comment class, text.
constexpr std::uint8_t kModuleNameClass = 0xA3;   // type 0x00
constexpr std::uint8_t kTimeStampType = 0xB0;     // class 0x80, this system's
constexpr std::uint8_t kTimeStampClass = 0x80;
constexpr std::uint8_t kMemoryModelClass = 0x9D;  // type 0x00
constexpr std::uint8_t kProcessorType = 0x80;     // class 0xAA, text "80386"
constexpr std::uint8_t kProcessorClass = 0xAA;
constexpr std::uint8_t kTextDateClass = 0xDD;     // type 0x00
constexpr std::uint8_t kMemberHeaderClass = 0xDE; // type 0x00, this system's

// The time-stamp comment: DOS time, DOS date, then a text date.
constexpr std::size_t kStampDosBytes = 4;
// An upper bound: a shorter comment is filled only as far as it reaches, since a rewritten record
// keeps its length.
constexpr std::size_t kStampTextLength = 20;
// The member-header comment: hexadecimal mode, owner, group, time, size,
// name length, then the name.
constexpr std::size_t kMemberHeaderDigits = 32;
// Mode, owner and group take four digits each, so the eight time digits start at 12; the size
// follows at 20 and the name length at 28.
constexpr std::size_t kMemberHeaderTimeField = 12;

// The text is a view into the record's content, so a Comment must not outlive the OmfRecord it was
// made from.
struct Comment {
  std::uint8_t type = 0;
  std::uint8_t comment_class = 0;
  std::string_view text;
};

// Content too short for the type and class bytes gives nullopt, which keeps the subtraction below
// from wrapping. Exactly two bytes make a comment with empty text.
std::optional<Comment> as_comment(const OmfRecord& record) {
  if (record.type != kComment || record.content.size() < 2) return std::nullopt;
  Comment comment;
  comment.type = record.content[0];
  comment.comment_class = record.content[1];
  comment.text = std::string_view(reinterpret_cast<const char*>(record.content.data()) + 2,
                                  record.content.size() - 2);
  return comment;
}

// Both bytes must match: 0x80 is a type in the processor comment and a class in the time-stamp
// comment, so one byte alone settles nothing.
bool is(const Comment& c, std::uint8_t type, std::uint8_t comment_class) {
  return c.type == type && c.comment_class == comment_class;
}

// A length-prefixed name at text[pos], cut to what is there.
std::string counted_name(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return {};
  std::size_t length = static_cast<unsigned char>(text[pos++]);
  // A length byte of 10 with only 4 characters behind it yields those 4, and pos stops at the end
  // of the text.
  std::size_t available = std::min(length, text.size() - pos);
  std::string name(text.substr(pos, available));
  pos += available;
  return name;
}

std::string_view record_text(const OmfRecord& record) {
  return std::string_view(reinterpret_cast<const char*>(record.content.data()), record.content.size());
}

// The object kind a comment announces, or 0 when it announces none.
int announced_object_kind(const Comment& c) {
  // The memory-model text needs only to begin with '3', whereas the processor text must match as a
  // whole.
  if (is(c, 0x00, kMemoryModelClass) && !c.text.empty() && c.text[0] == '3') return kObject386;
  if (is(c, kProcessorType, kProcessorClass) && c.text == "80386") return kObject386;
  return 0;
}

// Gives nullopt unless every digit asked for is present and valid. Beyond eight digits the leading
// ones are shifted out of the value, so a 16-digit call serves only as a validity check.
std::optional<std::uint32_t> hex_field(std::string_view text, std::size_t pos, std::size_t digits) {
  if (pos + digits > text.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = pos; i < pos + digits; ++i) {
    char ch = text[i];
    int digit;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
    else return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Once this holds, each field within the 32 digits can be read and dereferenced without a test of
// its own.
bool has_member_header(std::string_view text) {
  return hex_field(text, 0, 16) && hex_field(text, 16, 16);
}

// Applies a member-header comment. A fatal error when its name cannot be
// held; a header without enough hexadecimal digits is not one.
std::optional<FatalError> apply_member_header(std::string_view text, MemberInfo& info) {
  if (!has_member_header(text)) return std::nullopt;
  // The length is checked before any field is stored, so a header that fails leaves info as it
  // was. A name length of 5 needs at least 37 characters of text.
  std::uint32_t name_length = *hex_field(text, 28, 4);
  if (name_length > kMaxMemberName || kMemberHeaderDigits + name_length > text.size())
    return fatal("getvlmhdr");
  info.mode = *hex_field(text, 0, 4);
  info.owner = *hex_field(text, 4, 4);
  info.group = *hex_field(text, 8, 4);
  // Eight digits fill 32 bits: 5F5E1000 reads as 1600000000, and values from 80000000 up become
  // negative.
  info.time = static_cast<TimeStamp>(*hex_field(text, 12, 8));
  info.size = *hex_field(text, 20, 8);
  // A zero length keeps the name found so far.
  if (name_length > 0) info.name = std::string(text.substr(kMemberHeaderDigits, name_length));
  info.source_flags |= kFromModuleHeader;
  return std::nullopt;
}

// Comments are applied in file order, so the later one wins where two set the same field. A date
// that cannot be converted leaves both the time and its source flag alone.
void apply_comment(const Comment& c, const LibraryEnvironment& environment, MemberInfo& info) {
  if (is(c, 0x00, kModuleNameClass)) {
    std::size_t pos = 0;
    std::string name = counted_name(c.text, pos) + ".OBJ";
    // The extension counts towards the limit of 12, so it is the first thing the cut shortens.
    info.name = name.substr(0, kMaxMemberName);
    info.source_flags |= kFromModuleNameComment;
  } else if (is(c, kTimeStampType, kTimeStampClass)) {
    if (c.text.size() < kStampDosBytes) return;
    // Going through unsigned char keeps bytes from 0x80 up from being sign-extended into the high
    // half of the words below.
    auto byte = [&](std::size_t i) { return static_cast<std::uint16_t>(static_cast<unsigned char>(c.text[i])); };
    std::uint16_t time = byte(0) | byte(1) << 8;
    std::uint16_t date = byte(2) | byte(3) << 8;
    if (auto seconds = dos_date_time_to_seconds(date, time)) {
      info.time = static_cast<TimeStamp>(*seconds);
      info.source_flags |= kFromTimeStampComment;
    }
  } else if (int kind = announced_object_kind(c)) {
    info.object_kind = kind;
  } else if (is(c, 0x00, kTextDateClass)) {
    // This text is taken as local time and needs the environment's offset; the seconds from a
    // time-stamp comment are stored without that step.
    if (auto local = parse_text_date(c.text)) {
      info.time = static_cast<TimeStamp>(local_to_utc(*local, environment.utc_offset_at));
      info.source_flags |= kFromTextDateComment;
    }
  }
}

// Skips records from offset up to and including MODEND; the end of that
// record, or nullopt when the file ends first.
std::optional<std::int64_t> skip_to_module_end(HandleState& state, std::int64_t offset) {
  for (;;) {
    OmfRecord record = read_omf_record(*state.storage, *state.environment, offset, false);
    // Must come before the type test, because an unreadable record also has the type MODEND.
    if (record.end_of_file) return std::nullopt;
    offset = record.end();
    if (record.type == kModend) return offset;
  }
}

// With a page of 16, 33 becomes 48 and 32 stays 32. A page of 0 or 1 returns the offset unchanged,
// which also avoids a division by zero.
std::int64_t round_up(std::int64_t offset, std::uint32_t page) {
  if (page <= 1) return offset;
  return (offset + page - 1) / page * page;
}

}  // namespace

// Turns "c:\src\Main.C" into "main.obj". The first cut to 12 comes before the search for the dot,
// so an extension beyond the twelfth character is dropped by the cut instead.
std::string member_name_from_module(std::string_view module_name) {
  std::string_view name = module_name;
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  name = name.substr(0, kMaxMemberName);
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  std::string out;
  for (char ch : name) out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  out += ".obj";
  return out.substr(0, kMaxMemberName);
}

void probe(HandleState& state) {
  std::uint8_t magic[2];
  if (state.storage->read_exact(0, magic, 2) && magic[0] == 'M' && magic[1] == 'Z') {
    state.kind = LibraryKind::kExecutable;
  } else {
    OmfRecord first = read_omf_record(*state.storage, *state.environment, 0, false);
    if (first.end_of_file) {
      state.kind = LibraryKind::kUnknown;
    } else if (first.type == kLibraryHeader) {
      state.kind = LibraryKind::kLibrary;
      // The header record fills the first page, so its end is both the page size and the place of
      // the first module: a length field of 13 gives 3 + 13 = 16.
      state.page_size = static_cast<std::uint32_t>(first.end());
    } else if (first.type == kTheadr) {
      state.kind = LibraryKind::kObject;
      // A page size of 1 turns off the rounding in next_member, so that a following module is
      // looked for directly behind MODEND.
      state.page_size = 1;
    } else {
      state.kind = LibraryKind::kUnknown;
    }
  }
  if (state.kind != LibraryKind::kUnknown) state.format = "omf";
}

// The first call starts behind the library header, or at offset 0 of an object; later calls run
// from the current member to its MODEND and round up to the next page. The end of the list is an
// empty optional, not an error.
Result<std::optional<std::string>> next_member(HandleState& state) {
  if (state.kind != LibraryKind::kLibrary && state.kind != LibraryKind::kObject)
    return std::optional<std::string>{};
  std::int64_t position;
  if (!state.started) {
    state.started = true;
    position = state.kind == LibraryKind::kLibrary ? state.page_size : 0;
  } else {
    if (!state.has_member) return fatal("m_arnext failed");
    // Has to run before the member is forgotten, since it starts from member_position.
    auto end = skip_to_module_end(state, state.member_position);
    state.forget_member();
    if (!end) return std::optional<std::string>{};
    position = round_up(*end, state.page_size);
  }
  state.forget_member();
  OmfRecord header = read_omf_record(*state.storage, *state.environment, position, true);
  // Whatever follows the last module, be it the end of the file or a record of another type, ends
  // the list here.
  if (header.end_of_file || !is_module_header(header.type)) {
    state.ended = true;
    return std::optional<std::string>{};
  }
  std::size_t pos = 0;
  state.member_name = member_name_from_module(counted_name(record_text(header), pos));
  state.member_position = state.header_position = position;
  state.has_member = true;
  return std::optional<std::string>{state.member_name};
}

// Starts from the file's own facts and lets the member's comments override them. The result is
// kept in state.info and returned again until something resets it, as touch_member does.
Result<MemberInfo> member_info(HandleState& state) {
  if (!state.has_member) return fatal("armember");
  if (state.info) return *state.info;
  FileFacts facts = state.storage->facts();
  MemberInfo info;
  info.mode = facts.mode;
  info.owner = facts.owner;
  info.group = facts.group;
  info.source_flags = kFromModuleHeader;
  info.object_kind = kObject16Bit;
  info.name = state.member_name;

  OmfRecord header = read_omf_record(*state.storage, *state.environment, state.member_position, false);
  std::int64_t offset = header.end();
  OmfRecord record;
  for (;;) {
    record = read_omf_record(*state.storage, *state.environment, offset, true);
    auto comment = as_comment(record);
    // The record that ends the chain stays in the variable, because the size computation below
    // still needs it.
    if (record.type != kComment) break;
    offset = record.end();
    if (!comment) continue;
    if (is(*comment, 0x00, kMemberHeaderClass)) {
      if (auto error = apply_member_header(comment->text, info)) return *error;
    } else {
      apply_comment(*comment, *state.environment, info);
    }
  }
  if (info.time == 0) info.time = facts.modify_time;
  // With no size from a member header, the size runs from the module header to the end of MODEND:
  // a member at 16 whose MODEND ends at 120 has 104 bytes. Without a MODEND it runs to the end of
  // the file.
  if (info.size == 0) {
    std::optional<std::int64_t> end =
        record.type == kModend && !record.end_of_file ? record.end() : skip_to_module_end(state, offset);
    std::int64_t stop = end ? *end : std::max<std::int64_t>(state.storage->size(), offset);
    info.size = static_cast<std::uint32_t>(stop - state.member_position);
  }
  // A name taken from a comment replaces the one derived from the module header, so state and
  // result agree.
  state.member_name = info.name;
  state.info = info;
  return info;
}

Result<bool> touch_member(HandleState& state) {
  if (!state.has_member) return false;
  std::int64_t now = state.environment->clock();
  DosDateTime dos = seconds_to_dos_date_time(now);
  // The text is made from the packed DOS value, not from now, so both parts of the comment name
  // the same moment; DOS times count seconds in twos and cannot hold an odd one.
  std::string stamp_text = format_stamp_text(civil_from_seconds(*dos_date_time_to_seconds(dos.date, dos.time)));
  char hex_time[16];
  // Zero padding and the cut to 32 bits give exactly the eight digits of the header's time field:
  // 1 becomes 00000001.
  std::snprintf(hex_time, sizeof hex_time, "%8.8lx", static_cast<unsigned long>(static_cast<std::uint32_t>(now)));

  bool touched = false, all_written = true;
  OmfRecord header = read_omf_record(*state.storage, *state.environment, state.member_position, false);
  std::int64_t offset = header.end();
  for (;;) {
    OmfRecord record = read_omf_record(*state.storage, *state.environment, offset, true);
    if (record.type != kComment) break;
    offset = record.end();
    auto comment = as_comment(record);
    if (!comment) continue;
    bool changed = false;
    // Points into record.content, so changes made through it are what rewrite_omf_record writes
    // back. as_comment has made sure that the first two bytes exist.
    auto* text = record.content.data() + 2;
    std::size_t text_size = record.content.size() - 2;
    if (is(*comment, kTimeStampType, kTimeStampClass) && text_size >= kStampDosBytes) {
      text[0] = static_cast<std::uint8_t>(dos.time & 0xFF);
      text[1] = static_cast<std::uint8_t>(dos.time >> 8);
      text[2] = static_cast<std::uint8_t>(dos.date & 0xFF);
      text[3] = static_cast<std::uint8_t>(dos.date >> 8);
      std::size_t room = std::min(kStampTextLength, text_size - kStampDosBytes);
      for (std::size_t i = 0; i < room; ++i) text[kStampDosBytes + i] = static_cast<std::uint8_t>(stamp_text[i]);
      changed = true;
    } else if (is(*comment, 0x00, kMemberHeaderClass) && has_member_header(comment->text)) {
      for (std::size_t i = 0; i < 8; ++i) text[kMemberHeaderTimeField + i] = static_cast<std::uint8_t>(hex_time[i]);
      changed = true;
    }
    if (changed) {
      if (rewrite_omf_record(*state.storage, record)) touched = true;
      else all_written = false;
    }
  }
  // The kept information still has the old time; without this, member_info would go on returning
  // it.
  state.info.reset();
  // False when no comment could take the time, and also when one of several rewrites failed.
  return touched && all_written;
}

// Reports names from the header, external, public and line-number records up to MODEND. A callback
// that returns false stops the scan, but the result is still true, as stopping early is no error.
Result<bool> scan_symbols(HandleState& state, const SymbolCallback& callback) {
  if (!state.has_member) return fatal("armember");
  // Raised by a comment met on the way, so it affects only the public records behind that comment.
  int object_kind = kObject16Bit;
  std::int64_t offset = state.member_position;
  auto report = [&](std::string name, int section, std::uint32_t value, unsigned flags) {
    SymbolRecord symbol;
    symbol.name = name.substr(0, kMaxSymbolName);
    symbol.section = section;
    symbol.value = value;
    symbol.flags = flags;
    return callback(symbol);
  };
  for (;;) {
    OmfRecord record = read_omf_record(*state.storage, *state.environment, offset, true);
    if (record.type == kModend) return true;
    offset = record.end();
    std::string_view c = record_text(record);
    std::size_t pos = 0;
    // An index is one byte, or two when the first has its high bit set.
    auto skip_index = [&] {
      // This may move pos past the end of the content, so the loops compare pos with the size
      // before they read.
      if (pos < c.size()) pos += (static_cast<unsigned char>(c[pos]) & 0x80) ? 2 : 1;
    };
    auto word = [&](std::size_t at) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(c[at]) | static_cast<unsigned char>(c[at + 1]) << 8);
    };
    switch (record.type) {
      case kTheadr:
      case kLheadr:
      case kRheadr:
      case kExtdef: {
        unsigned flags = record.type == kExtdef ? (kSymbolGlobal | kSymbolUndefined) : 0;
        while (pos < c.size()) {
          std::size_t length = static_cast<unsigned char>(c[pos]);
          // counted_name would silently shorten a name that runs past the record, so such a name
          // ends the loop first.
          if (pos + 1 + length > c.size()) break;
          std::string name = counted_name(c, pos);
          if (!report(name, 0, 0, flags)) return true;
          skip_index();
        }
        break;
      }
      case kPubdef:
      case kPubdef32:
      case kLocalPubdef:
      case kLocalPubdef32: {
        if (c.size() < 2) break;
        // Names from the local record types lack the global bit, so defines_global rejects them.
        unsigned flags = (record.type == kPubdef || record.type == kPubdef32) ? (kSymbolGlobal | kSymbolCode) : kSymbolCode;
        // Offsets have four bytes in the odd types 0x91 and 0x93, or in any of the four types once
        // a 386 comment was seen.
        bool wide = (record.type & 1) != 0 || object_kind == kObject386;
        std::size_t offset_bytes = wide ? 4 : 2;
        int group = static_cast<unsigned char>(c[0]);
        int segment = static_cast<unsigned char>(c[1]);
        pos = 2;
        if (group == 0 && segment == 0) pos += 2;  // frame number
        while (pos < c.size() && c.size() - pos > 2) {
          std::size_t length = static_cast<unsigned char>(c[pos]);
          // word does not check its range, so the whole entry must fit: a three-letter name with a
          // 16-bit offset takes 1 + 3 + 2 = 6 bytes.
          if (pos + 1 + length + offset_bytes > c.size()) break;
          std::string name = counted_name(c, pos);
          std::uint32_t value = word(pos);
          // The low word comes first: 0x5678 followed by 0x1234 gives 0x12345678.
          if (wide) value |= word(pos + 2) << 16;
          pos += offset_bytes;
          if (!report(name, segment, value, flags)) return true;
          skip_index();
        }
        break;
      }
      case kLinnum: {
        // Base group and base segment, then pairs of line number and offset.
        skip_index();
        int segment = pos < c.size() ? static_cast<unsigned char>(c[pos]) : 0;
        skip_index();
        while (pos + 4 <= c.size()) {
          std::uint32_t line = word(pos);
          std::uint32_t value = word(pos + 2);
          pos += 4;
          if (line > 0 && !report("#" + std::to_string(line), segment, value, kSymbolLineNumber)) return true;
        }
        break;
      }
      case kComment:
        if (auto comment = as_comment(record)) {
          if (int kind = announced_object_kind(*comment)) object_kind = kind;
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace objlib::omf
