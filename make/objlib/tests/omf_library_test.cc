/*
 * Builds OMF libraries and modules byte by byte and checks what a LibraryHandle makes of them:
 * member names, member facts, touching, damaged records and symbols. A library is a header record
 * filling one page, then modules that each start on a page boundary, then an end record. Facts
 * about a member begin with those of the library file and the module header, and comment records
 * inside the module then replace them in the order they appear. Most tests must call next_member
 * first, because member_info, touch_member and scan_symbols work on the current member. Touch
 * tests look at the stored bytes as well as at what the handle reads back.
 */
#include "make/objlib/omf_library.h"

#include <gtest/gtest.h>

#include "make/objlib/library_handle.h"
#include "make/objlib/tests/test_support.h"

namespace objlib {
namespace {

using testing::Bytes;
using testing::OmfWriter;

// Packs a date as a time stamp comment holds it; 1 January 1990 is 10 << 9 | 1 << 5 | 1, or
// 0x1421. Times are written out in the rows, where 12 << 11 | 30 << 5 | 29 means 12:30:58.
std::uint16_t dos_date(int year, int month, int day) {
  return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}

// Offset of the first module of a library: the end of the header page.
std::size_t module_offset(const Bytes& library, std::size_t page, int index) {
  // The index counts from zero and must name a module that is present and ends in a 0x8A record,
  // since the walk checks no bounds.
  std::size_t offset = page;
  for (int i = 0; i < index; ++i) {
    // Skip records to MODEND, then to the next page.
    while (library[offset] != 0x8A) offset += 3 + (library[offset + 1] | library[offset + 2] << 8);
    // Steps over the MODEND record itself: one type byte, two length bytes with the low one first,
    // and then as many bytes as the length says, checksum included.
    offset += 3 + (library[offset + 1] | library[offset + 2] << 8);
    // Rounds up to a page without needing a power of two: with page 32, offset 50 becomes 64, and
    // 64 stays 64.
    offset = (offset + page - 1) / page * page;
  }
  return offset;
}

TEST(OmfMemberName, FromTheModuleHeaderName) {
  struct Row {
    const char* module;
    const char* member;
  };
  // Path and drive are dropped, the last extension is replaced by .obj, the name is lowered, and
  // the result is held to 12 characters. LONGMODULE.ASM is first cut to LONGMODULE.A, then to
  // LONGMODULE, and with .obj added it is cut again to longmodule.o.
  const Row rows[] = {
      {"C:\\SRC\\MAIN.C", "main.obj"},
      {"src/sub/Util.Asm", "util.obj"},
      {"d:name", "name.obj"},
      {"a.b.c", "a.b.obj"},
      {"LONGMODULE.ASM", "longmodule.o"},    // 12 characters, cut at the dot, cut again
      {"verylongname12345", "verylongname"}, // no dot within 12: ".obj" cut off
      {"", ".obj"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.module);
    EXPECT_EQ(omf::member_name_from_module(row.module), row.member);
  }
}

TEST(OmfLibrary, ModulesStartOnPageBoundariesOfAnyPageSize) {
  // 21 and 37 are no powers of two, so finding the next module by masking offset bits would fail
  // here.
  for (std::size_t page : {16u, 21u, 37u, 512u}) {
    SCOPED_TRACE(page);
    Bytes library = testing::omf_library(
        page, {testing::omf_module("C:\\SRC\\MAIN.C"), testing::omf_module("b.asm", OmfWriter().externals({"_x"}).bytes()),
               testing::omf_module("third")});
    auto environment = testing::fixed_environment();
    auto handle = testing::open_bytes(environment, library);
    ASSERT_EQ(handle->kind(), LibraryKind::kLibrary);
    EXPECT_EQ(handle->format_name(), "omf");
    // The page size is not stored as a number of its own; it is the full length of the library's
    // first record.
    EXPECT_EQ(handle->page_size(), page);
    EXPECT_EQ(testing::member_names(*handle), (std::vector<std::string>{"main.obj", "b.obj", "third.obj"}));
  }
}

TEST(OmfLibrary, SingleObjectModuleIsItsOwnMember) {
  auto environment = testing::fixed_environment();
  auto handle = testing::open_bytes(environment, testing::omf_module("x.asm"));
  EXPECT_EQ(handle->kind(), LibraryKind::kObject);
  EXPECT_EQ(testing::member_names(*handle), std::vector<std::string>{"x.obj"});
}

TEST(OmfLibrary, ListEndsAtARecordThatIsNoModuleHeader) {
  OmfWriter writer;
  // omf_library closes the list with its end record. The late module is well formed and
  // page-aligned, so its place after that record is all that keeps it out.
  writer.append(testing::omf_library(16, {testing::omf_module("a")}));
  // A module after the end record is not part of the list.
  writer.pad_to(16).append(testing::omf_module("late"));
  auto environment = testing::fixed_environment();
  auto handle = testing::open_bytes(environment, writer.bytes());
  EXPECT_EQ(testing::member_names(*handle), std::vector<std::string>{"a.obj"});
}

TEST(OmfMemberInfo, WithoutCommentsTheLibraryFileGivesTimeAndOwner) {
  Bytes module = testing::omf_module("a", OmfWriter().externals({"_x"}).bytes());
  auto environment = testing::fixed_environment();
  // The facts are mode, owner, group and time of the library file, which a member takes over when
  // no comment says otherwise.
  auto handle = testing::open_bytes(environment, testing::omf_library(16, {module}), kOpenRead,
                                    FileFacts{0100640, 7, 8, 1111111111});
  ASSERT_TRUE(*handle->next_member());
  auto info = handle->member_info();
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info->time, 1111111111);
  // The module's own bytes count, not the padding behind them.
  EXPECT_EQ(info->size, module.size());
  EXPECT_EQ(info->mode, 0100640u);
  EXPECT_EQ(info->owner, 7u);
  EXPECT_EQ(info->group, 8u);
  EXPECT_EQ(info->source_flags, kFromModuleHeader);
  EXPECT_EQ(info->object_kind, kObject16Bit);
  EXPECT_EQ(info->name, "a.obj");
}

TEST(OmfMemberInfo, CommentsSetTimeNameAndKind) {
  struct Row {
    const char* what;
    Bytes comments;
    // 1234567890 in a row means that no comment gave a usable time, so the library file's own time
    // stands.
    TimeStamp time;
    // A flag is set only when its comment was usable: the damaged time stamp and the date 6-31-95
    // leave none. The member header comment has no flag in these rows, although it changes time
    // and name.
    unsigned flags;
    int kind;
    const char* name;
  };
  // A module name comment starts with a length byte, and its name keeps its case: ABCDEFGHIJ with
  // .OBJ added is cut to the 12 characters ABCDEFGHIJ.O. The processor text must match as a whole,
  // so 803860 does not count as 80386. In the last row both time comments set their flags, but the
  // second one decides the time.
  const Row rows[] = {
      {"time stamp", OmfWriter().time_stamp(dos_date(1995, 6, 15), 12 << 11 | 30 << 5 | 29).bytes(), 803219458,
       kFromModuleHeader | kFromTimeStampComment, kObject16Bit, "a.obj"},
      {"damaged time stamp", OmfWriter().time_stamp(0, 0).bytes(), 1234567890, kFromModuleHeader, kObject16Bit,
       "a.obj"},
      {"text date", OmfWriter().comment(0x00, 0xDD, "6-15-95 12:30:58").bytes(), 803219458 + 3600,
       kFromModuleHeader | kFromTextDateComment, kObject16Bit, "a.obj"},
      {"bad text date", OmfWriter().comment(0x00, 0xDD, "6-31-95 12:30:58").bytes(), 1234567890, kFromModuleHeader,
       kObject16Bit, "a.obj"},
      {"module name", OmfWriter().comment(0x00, 0xA3, Bytes{4, 'M', 'A', 'I', 'N'}).bytes(), 1234567890,
       kFromModuleHeader | kFromModuleNameComment, kObject16Bit, "MAIN.OBJ"},
      {"long module name", OmfWriter().comment(0x00, 0xA3, Bytes{10, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'}).bytes(),
       1234567890, kFromModuleHeader | kFromModuleNameComment, kObject16Bit, "ABCDEFGHIJ.O"},
      {"memory model 386", OmfWriter().comment(0x00, 0x9D, "3sO").bytes(), 1234567890, kFromModuleHeader, kObject386,
       "a.obj"},
      {"memory model 16", OmfWriter().comment(0x00, 0x9D, "0sO").bytes(), 1234567890, kFromModuleHeader, kObject16Bit,
       "a.obj"},
      {"processor 80386", OmfWriter().comment(0x80, 0xAA, "80386").bytes(), 1234567890, kFromModuleHeader, kObject386,
       "a.obj"},
      {"processor 803860", OmfWriter().comment(0x80, 0xAA, "803860").bytes(), 1234567890, kFromModuleHeader,
       kObject16Bit, "a.obj"},
      {"member header", OmfWriter().member_header(0644, 3, 4, 900000000, 4321, "orig.o").bytes(), 900000000,
       kFromModuleHeader, kObject16Bit, "orig.o"},
      {"member header without name", OmfWriter().member_header(0644, 3, 4, 900000000, 4321, "").bytes(), 900000000,
       kFromModuleHeader, kObject16Bit, "a.obj"},
      {"later comment wins", OmfWriter().comment(0x00, 0xDD, "1-1-90 0:0:0").time_stamp(dos_date(1995, 6, 15), 12 << 11 | 30 << 5 | 29).bytes(),
       803219458, kFromModuleHeader | kFromTextDateComment | kFromTimeStampComment, kObject16Bit, "a.obj"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto environment = testing::fixed_environment();
    // One hour west: the text date is local time and moves by 3600 seconds, while the DOS time
    // stamp is taken as it stands.
    environment.utc_offset_at = [](std::int64_t) { return -3600; };
    auto handle = testing::open_bytes(environment, testing::omf_library(16, {testing::omf_module("a", row.comments)}));
    ASSERT_TRUE(*handle->next_member());
    auto info = handle->member_info();
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(info->time, row.time);
    EXPECT_EQ(info->source_flags, row.flags);
    EXPECT_EQ(info->object_kind, row.kind);
    EXPECT_EQ(info->name, row.name);
  }
}

TEST(OmfMemberInfo, MemberHeaderFieldsReplaceTheFileFacts) {
  // The arguments are mode, owner, group, time, size and name; 0x81a4 is octal 0100644, a regular
  // file. The size 0x1000 even replaces the length measured from the module.
  Bytes comments = OmfWriter().member_header(0x81a4, 0x12, 0x34, 0x5a5a5a5a, 0x1000, "x.o").bytes();
  auto environment = testing::fixed_environment();
  auto handle = testing::open_bytes(environment, testing::omf_library(16, {testing::omf_module("a", comments)}));
  ASSERT_TRUE(*handle->next_member());
  auto info = handle->member_info();
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->mode, 0x81a4u);
  EXPECT_EQ(info->owner, 0x12u);
  EXPECT_EQ(info->group, 0x34u);
  EXPECT_EQ(info->time, 0x5a5a5a5a);
  EXPECT_EQ(info->size, 0x1000u);
}

TEST(OmfMemberInfo, MemberHeaderNameTooLongIsFatal) {
  // The first name has 13 characters, one more than allowed. In the second comment the length
  // field ends in hex a, so ten characters are announced and three follow; ten would fit, so it is
  // the missing text that fails.
  for (const Bytes& comment :
       {OmfWriter().member_header(0644, 0, 0, 1, 1, "thirteen.objx").bytes(),
        // A name length beyond the text of the comment.
        OmfWriter().comment(0x00, 0xDE, std::string("0000000000000000000000000000000a") + "abc").bytes()}) {
    auto environment = testing::fixed_environment();
    auto handle = testing::open_bytes(environment, testing::omf_library(16, {testing::omf_module("a", comment)}));
    // Stepping to the member still works, since the bad comment matters only once member_info
    // reads it.
    ASSERT_TRUE(*handle->next_member());
    auto info = handle->member_info();
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.error(), "getvlmhdr");
  }
}

TEST(OmfMemberInfo, NeedsACurrentMember) {
  auto environment = testing::fixed_environment();
  auto handle = testing::open_bytes(environment, testing::omf_library(16, {testing::omf_module("a")}));
  auto before = handle->member_info();
  ASSERT_FALSE(before.ok());
  EXPECT_EQ(before.error(), "armember");
  // Walking to the end leaves no member current, so member_info fails just as it did before the
  // first step.
  EXPECT_EQ(testing::member_names(*handle).size(), 1u);
  auto after = handle->member_info();
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error(), "armember");
  // Asking past the end of the list is a caller's fault.
  auto next = handle->next_member();
  ASSERT_FALSE(next.ok());
  EXPECT_EQ(next.error(), "m_arnext failed");
}

TEST(OmfTouch, RewritesBothCommentsWithValidChecksums) {
  // An odd second, 08:00:49 on 20 December 2026, which shows which fields keep full seconds and
  // which round down to two.
  const std::int64_t now = 1797753649;
  Bytes comments = OmfWriter()
                       .comment(0x00, 0x00, "translator")
                       .time_stamp(dos_date(1990, 1, 1), 0)
                       .member_header(0644, 1, 2, 1000, 0, "")
                       .bytes();
  Bytes library = testing::omf_library(32, {testing::omf_module("a"), testing::omf_module("b", comments)});
  auto environment = testing::fixed_environment(now);
  auto storage = std::make_unique<MemoryStorage>(library);
  // The handle takes ownership of the storage, so this pointer is good only while the handle
  // lives.
  MemoryStorage* bytes = storage.get();
  auto handle = LibraryHandle::open_storage(environment, "t.lib", std::move(storage), kOpenRead | kOpenUpdate);

  // The first star takes the value out of the result, the second the name out of the optional that
  // is empty at the end of the list.
  ASSERT_EQ(**handle->next_member(), "a.obj");
  EXPECT_FALSE(*handle->touch_member());  // nothing to carry a time
  ASSERT_EQ(**handle->next_member(), "b.obj");
  ASSERT_TRUE(*handle->touch_member());

  // Touching overwrites fields in place. If the length changed, the modules behind would leave
  // their page boundaries, and offsets worked out from the original library would no longer fit.
  EXPECT_EQ(bytes->bytes().size(), library.size());
  std::size_t start = module_offset(library, 32, 1);
  EXPECT_TRUE(testing::module_checksums_valid(bytes->bytes(), start));
  // The header comment's time field holds the time; it is read last.
  auto info = handle->member_info();
  ASSERT_TRUE(info.ok());
  // The member header comment follows the time stamp in this module and so has the last word; it
  // gives the odd second back.
  EXPECT_EQ(info->time, now);
  std::string image(bytes->bytes().begin(), bytes->bytes().end());
  // The text beside the DOS fields shows 48, not 49, in step with their rounded time.
  EXPECT_NE(image.find("20 Dec 2026 08:00:48"), std::string::npos);
  // In hex, owner 1 is 0001, group 2 is 0002 and the time 1797753649 is 6b278b31; owner and group
  // must come through the touch unchanged.
  EXPECT_NE(image.find("000100026b278b31"), std::string::npos);  // owner, group, time
}

TEST(OmfTouch, TimeStampCommentReadsBackAsTheTouchTime) {
  const std::int64_t now = 1797753649;
  Bytes library = testing::omf_library(16, {testing::omf_module("a", OmfWriter().time_stamp(dos_date(1990, 1, 1), 0).bytes())});
  auto environment = testing::fixed_environment(now);
  environment.utc_offset_at = [](std::int64_t) { return 3600; };  // no effect on DOS fields
  auto storage = std::make_unique<MemoryStorage>(library);
  MemoryStorage* bytes = storage.get();
  // kOpenUpdate alone is enough to step through the members and read them.
  auto handle = LibraryHandle::open_storage(environment, "t.lib", std::move(storage), kOpenUpdate);
  ASSERT_TRUE(*handle->next_member());
  ASSERT_TRUE(*handle->touch_member());
  EXPECT_TRUE(testing::module_checksums_valid(bytes->bytes(), 16));
  // There is no member header comment here, so the time comes from the DOS fields: 49 seconds are
  // stored as 24 and read back as 48.
  EXPECT_EQ(handle->member_info()->time, now - 1);  // two-second units

  // Not opened for update: nothing is written.
  auto reader = testing::open_bytes(environment, library, kOpenRead);
  ASSERT_TRUE(*reader->next_member());
  EXPECT_FALSE(*reader->touch_member());
}

TEST(OmfRecords, LengthAboveTheLimitEndsTheList) {
  OmfWriter writer;
  // Twelve content bytes, three bytes of type and length and a checksum make a 16-byte page, so
  // the first module can follow at once.
  writer.record(0xF0, Bytes(12, 0)).append(testing::omf_module("a")).pad_to(16);
  // The second module's header record has the length 5000.
  writer.append({0x80, 0x88, 0x13, 1, 'b'});
  Bytes library = writer.bytes();
  // Enough bytes follow to hold a record of 5000, so the length limit ends the list and not the
  // end of the data.
  library.resize(library.size() + 6000, 0);

  // The setting decides only whether a message is printed; the members listed are the same either
  // way.
  for (bool report : {false, true}) {
    SCOPED_TRACE(report);
    auto environment = testing::fixed_environment();
    environment.report_record_errors = report;
    ::testing::internal::CaptureStderr();
    auto handle = testing::open_bytes(environment, library);
    std::vector<std::string> names = testing::member_names(*handle);
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(names, std::vector<std::string>{"a.obj"});
    EXPECT_EQ(errors, report ? "invalid OMF record length 5000\n" : "");
  }
}

TEST(OmfRecords, LibraryHeaderAboveTheLimitIsNotRecognised) {
  Bytes bytes{0xF0, 0x01, 0x20};  // length 8193
  // Three bytes of type and length plus 8193 make 8196, so the record is complete and is refused
  // for its length alone.
  bytes.resize(8196, 0);
  auto environment = testing::fixed_environment();
  auto handle = testing::open_bytes(environment, bytes);
  EXPECT_EQ(handle->kind(), LibraryKind::kUnknown);
}

TEST(OmfRecords, TruncatedModulesEndTheListQuietly) {
  Bytes library = testing::omf_library(16, {testing::omf_module("a", OmfWriter().externals({"_x", "_y"}).bytes()),
                                            testing::omf_module("b")});
  std::size_t second = module_offset(library, 16, 1);
  struct Row {
    const char* what;
    std::size_t cut;
    std::vector<std::string> names;
  };
  // A member is listed once its header record is whole. For module b that record is six bytes:
  // type, two length bytes, name length, the letter and a checksum. A cut at second + 2 splits it
  // and loses the name, while a cut at second + 6 comes right behind it and still gives b.obj.
  const Row rows[] = {
      {"inside the first module", 16 + 8, {"a.obj"}},
      {"inside the second header", second + 2, {"a.obj"}},
      {"inside the second module", second + 6, {"a.obj", "b.obj"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes cut(library.begin(), library.begin() + static_cast<long>(row.cut));
    auto environment = testing::fixed_environment();
    ::testing::internal::CaptureStderr();
    auto handle = testing::open_bytes(environment, cut);
    EXPECT_EQ(testing::member_names(*handle), row.names);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

TEST(OmfSymbols, RecordsGiveTheirSymbolKinds) {
  Bytes middle = OmfWriter()
                     .externals({"_puts"})
                     .publics({{"_main", 0x10}, {"_other", 0x20}})
                     .publics({{"_local", 0x30}}, 0x92)
                     .publics({{"_far", 0x40}}, 0x91)
                     .record(0x94, Bytes{0x00, 0x01, 7, 0, 0x10, 0, 0, 0, 0x20, 0, 9, 0, 0x30, 0})
                     .bytes();
  auto environment = testing::fixed_environment();
  auto handle = testing::open_bytes(environment, testing::omf_library(16, {testing::omf_module("m.asm", middle)}));
  ASSERT_TRUE(*handle->next_member());
  std::vector<std::tuple<std::string, std::uint32_t, unsigned>> seen;
  ASSERT_TRUE(handle->scan_symbols([&](const SymbolRecord& s) {
    seen.emplace_back(s.name, s.value, s.flags);
    return true;
  }).ok());
  using T = std::tuple<std::string, std::uint32_t, unsigned>;
  // The module's name comes first, as written in its header and not as a member name. Bit 0x10 is
  // set for externals and for publics from 0x90 and 0x91 records, but not for _local from the 0x92
  // record.
  EXPECT_EQ(seen, (std::vector<T>{T{"m.asm", 0, 0}, T{"_puts", 0, 0x14}, T{"_main", 0x10, 0x11},
                                   T{"_other", 0x20, 0x11}, T{"_local", 0x30, 0x01}, T{"_far", 0x40, 0x11},
                                   T{"#7", 0x10, 0x06}, T{"#9", 0x30, 0x06}}));
}

TEST(OmfSymbols, Modules386UseFourByteOffsets) {
  // Group 0, segment 1, a name of two characters, the offset with its low byte first, and a type
  // index of 0.
  Bytes content{0x00, 0x01, 2, '_', 'a', 0x78, 0x56, 0x34, 0x12, 0x00};
  // The processor comment has to come before the 0x90 record, because it is what widens the
  // offsets; read as two bytes, the value would be 0x5678.
  Bytes middle = OmfWriter().comment(0x80, 0xAA, "80386").record(0x90, content).bytes();
  auto environment = testing::fixed_environment();
  auto handle = testing::open_bytes(environment, testing::omf_module("m", middle));
  ASSERT_TRUE(*handle->next_member());
  std::uint32_t value = 0;
  ASSERT_TRUE(handle->scan_symbols([&](const SymbolRecord& s) {
    if (s.name == "_a") value = s.value;
    return true;
  }).ok());
  EXPECT_EQ(value, 0x12345678u);
}

TEST(OmfSymbols, FindsTheLaterMemberThatDefinesAReference) {
  // The first member only refers to _helper, so a search that took any mention of the name would
  // stop at uses.obj.
  Bytes library = testing::omf_library(
      16, {testing::omf_module("uses.c", OmfWriter().externals({"_helper"}).publics({{"_local", 0}}, 0x92).bytes()),
           testing::omf_module("other.c", OmfWriter().publics({{"_x", 0}}).bytes()),
           testing::omf_module("helper.c", OmfWriter().publics({{"_helper", 4}}).bytes())});
  auto environment = testing::fixed_environment();
  auto handle = testing::open_bytes(environment, library);
  EXPECT_EQ(testing::member_names(*handle).size(), 3u);  // a walk before the search does not matter
  auto found = handle->find_symbol("_helper");
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, std::optional<std::string>("helper.obj"));
  // An absent symbol is an empty value in a good result, not an error, so the star on the result
  // is valid here.
  EXPECT_EQ(*handle->find_symbol("_local"), std::nullopt);  // not global
  EXPECT_EQ(*handle->find_symbol("_missing"), std::nullopt);
}

}  // namespace
}  // namespace objlib
