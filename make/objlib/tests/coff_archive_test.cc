/*
 * Checks how COFF archives, objects and images are listed, touched and searched through
 * LibraryHandle. The first tests build archives in memory, which lets them hold damaged headers
 * and sizes. The fixture tests let ar, gcc and the MinGW tools write real files into a scratch
 * directory, then compare what the handle reads with what went in, or let ar read back what the
 * handle wrote. Tests that scan or touch a member first walk to it with next_member, since both
 * work on the current member.
 */
#include "make/objlib/coff_archive.h"

#include <gtest/gtest.h>

#include <map>

#include "make/objlib/library_handle.h"
#include "make/objlib/tests/test_support.h"
#include "runtime/file_system.h"

namespace objlib {
namespace {

using testing::ArMember;
using testing::Bytes;

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Collects the members from the current place of the walk to its end. The map sorts them by name
// and keeps only the last of equal names. An error from next_member ends the loop just like the
// end of the list, without failing the test.
std::map<std::string, MemberInfo> infos(LibraryHandle& handle) {
  std::map<std::string, MemberInfo> out;
  for (;;) {
    auto next = handle.next_member();
    if (!next.ok() || !next->has_value()) return out;
    auto info = handle.member_info();
    EXPECT_TRUE(info.ok());
    if (info.ok()) out[**next] = *info;
  }
}

TEST(CoffArchive, HeaderFieldsAndSpecialMembers) {
  // "/0" and "/29" are offsets into the "//" table: the first long name has 27 characters, and its
  // slash and newline bring it to 29 bytes, so "short" starts at 29.
  Bytes archive = testing::ar_archive({
      {"/", "0", "0", Bytes(4, 0), ""},                            // symbol index
      {"//", "0", "", text_bytes("a-rather-long-member-name.o/\nshort/\n"), ""},
      {"/0", "1600000000", "100644", text_bytes("odd"), ""},        // odd size: padded
      {"plain.o/", "1234567890  ", "644", text_bytes("xy"), ""},
      {"/29", "42", "100755", text_bytes("z"), ""},
      {"blanks.o", "7", "644", {}, ""},                            // no "/": ends at the blanks
  });
  auto environment = testing::fixed_environment();
  auto handle = testing::open_bytes(environment, archive);
  ASSERT_EQ(handle->kind(), LibraryKind::kLibrary);
  EXPECT_EQ(handle->format_name(), "coff");
  auto members = infos(*handle);
  std::vector<std::string> names;
  for (auto& [name, info] : members) names.push_back(name);
  // The order is that of the map, not of the archive. The symbol index and the name table must not
  // show up as members.
  EXPECT_EQ(names, (std::vector<std::string>{"a-rather-long-member-name.o", "blanks.o", "plain.o", "short"}));
  EXPECT_EQ(members["a-rather-long-member-name.o"].time, 1600000000);
  EXPECT_EQ(members["a-rather-long-member-name.o"].size, 3u);
  // The mode field is octal text, hence the octal literals: "100644" has to read as 0100644.
  EXPECT_EQ(members["a-rather-long-member-name.o"].mode, 0100644u);
  EXPECT_EQ(members["plain.o"].time, 1234567890);
  EXPECT_EQ(members["plain.o"].mode, 0644u);
  EXPECT_EQ(members["short"].mode, 0100755u);
  EXPECT_EQ(members["short"].time, 42);
}

TEST(CoffArchive, LongNamesEndedByNulAsOtherArchiversWriteThem) {
  // Here a NUL takes the place of slash and newline. The first name has 21 characters, so with its
  // NUL the second one starts at 22, the offset used below.
  Bytes table = text_bytes("first_long_member.obj");
  table.push_back(0);
  Bytes second = text_bytes("second_long_member.obj");
  table.insert(table.end(), second.begin(), second.end());
  table.push_back(0);
  Bytes archive = testing::ar_archive({{"//", "0", "", table, ""}, {"/0", "0", "644", {}, ""}, {"/22", "0", "644", {}, ""}});
  auto environment = testing::fixed_environment();
  auto handle = testing::open_bytes(environment, archive);
  EXPECT_EQ(testing::member_names(*handle), (std::vector<std::string>{"first_long_member.obj", "second_long_member.obj"}));
}

// Every row keeps the 8-byte magic whole, so the file still counts as a library and the damage
// shows only in where the list ends. Members in front of the damage must still be listed.
TEST(CoffArchive, DamagedArchivesEndTheList) {
  Bytes good = testing::ar_archive({{"a.o/", "1", "644", text_bytes("aaaa"), ""}, {"b.o/", "2", "644", text_bytes("bb"), ""}});
  struct Row {
    const char* what;
    Bytes bytes;
    std::vector<std::string> names;
  };
  // A member header has 60 bytes, so 59 behind the magic are one too few; cutting 3 bytes off the
  // end takes both content bytes of b.o and the last byte of its header. A member with an
  // impossible size is listed itself, but nothing behind it can be reached. A name offset outside
  // the table gives an empty name, not the end of the list.
  const Row rows[] = {
      {"magic only", text_bytes("!<arch>\n"), {}},
      {"header cut short", Bytes(good.begin(), good.begin() + 8 + 59), {}},
      {"second header cut short", Bytes(good.begin(), good.end() - 3), {"a.o"}},
      {"content running past the end",
       testing::ar_archive({{"a.o/", "1", "644", text_bytes("aaaa"), "99999"}, {"b.o/", "2", "644", {}, ""}}), {"a.o"}},
      {"size beyond 32 bits",
       testing::ar_archive({{"a.o/", "1", "644", {}, "9999999999"}, {"b.o/", "2", "644", {}, ""}}), {"a.o"}},
      {"long-name table running past the end",
       testing::ar_archive({{"//", "0", "", text_bytes("abc/\n"), "4000"}}), {}},
      {"long name offset outside the table",
       testing::ar_archive({{"//", "0", "", text_bytes("abc/\n"), ""}, {"/77", "0", "644", {}, ""}}), {""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto environment = testing::fixed_environment();
    auto handle = testing::open_bytes(environment, row.bytes);
    EXPECT_EQ(handle->kind(), LibraryKind::kLibrary);
    EXPECT_EQ(testing::member_names(*handle), row.names);
    // Asking once more after the end must give the end again, not an error.
    auto again = handle->next_member();
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(again->has_value());
  }
}

TEST(CoffArchive, TouchWritesTheWholeDateField) {
  // The old date has 11 digits and the new one 10, so a write that did not blank the rest of the
  // field would leave a digit behind.
  Bytes archive = testing::ar_archive({{"a.o/", "12345678901", "644", text_bytes("x"), ""}, {"b.o/", "0", "644", {}, ""}});
  auto environment = testing::fixed_environment(1797753649);
  auto storage = std::make_unique<MemoryStorage>(archive);
  // The handle takes over the storage, and this pointer lets the test look at the written bytes.
  // It must not be used once the handle is gone.
  MemoryStorage* bytes = storage.get();
  auto handle = LibraryHandle::open_storage(environment, "t.a", std::move(storage), kOpenRead | kOpenUpdate);
  ASSERT_TRUE(*handle->next_member());
  ASSERT_TRUE(*handle->touch_member());
  EXPECT_EQ(handle->member_info()->time, 1797753649);
  std::string image(bytes->bytes().begin(), bytes->bytes().end());
  // The first header starts behind the 8-byte magic, and its date field lies 16 bytes in and is 12
  // wide, filled up with blanks.
  EXPECT_EQ(image.substr(8 + 16, 12), "1797753649  ");
  EXPECT_EQ(image.size(), archive.size());
  EXPECT_EQ(**handle->next_member(), "b.o");  // the walk goes on behind the touched member
}

// --- archives made by the system's tools --------------------------------------

class ToolArchive : public ::testing::Test {
 protected:
  void need(const std::string& tool) {
    if (!testing::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  testing::ScratchDirectory dir_;
};

TEST_F(ToolArchive, GnuArWithRealDatesAndLongNames) {
  need("ar");
  const std::string long_name = "a_member_name_longer_than_sixteen.o";
  // Three bytes of content are padded to an even offset in the archive, so s.o is found only if
  // the padding is skipped, while the reported size must stay 3.
  testing::write_text(dir_.path(long_name), "odd");  // odd size
  testing::write_text(dir_.path("s.o"), "even");
  ASSERT_EQ(rt::set_file_times(dir_.path(long_name), 1600000000, 1600000000), 0);
  ASSERT_EQ(rt::set_file_times(dir_.path("s.o"), 1600000100, 1600000100), 0);
  // The U modifier makes GNU ar store the real dates; where deterministic mode is the default,
  // they would otherwise be written as 0.
  ASSERT_EQ(testing::run("cd " + dir_.path("") + " && ar rcU lib.a " + long_name + " s.o 2>&1"), 0);

  auto environment = testing::fixed_environment();
  auto handle = LibraryHandle::open(environment, dir_.path("lib.a"), kOpenRead);
  ASSERT_TRUE(handle);
  auto members = infos(*handle);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[long_name].time, 1600000000);
  EXPECT_EQ(members[long_name].size, 3u);
  EXPECT_EQ(members["s.o"].time, 1600000100);
  EXPECT_EQ(members["s.o"].size, 4u);
}

TEST_F(ToolArchive, DeterministicArchivesCarryDateZero) {
  need("ar");
  testing::write_text(dir_.path("x.o"), "x");
  testing::write_text(dir_.path("another_long_member_name.o"), "yy");
  // The D modifier asks for the deterministic form, with zero for dates and owners.
  ASSERT_EQ(testing::run("cd " + dir_.path("") + " && ar rcD lib.a x.o another_long_member_name.o 2>&1"), 0);
  auto environment = testing::fixed_environment();
  auto handle = LibraryHandle::open(environment, dir_.path("lib.a"), kOpenRead);
  ASSERT_TRUE(handle);
  auto members = infos(*handle);
  ASSERT_EQ(members.size(), 2u);
  for (auto& [name, info] : members) {
    SCOPED_TRACE(name);
    // A zero date has to come back as 0, unlike for an OMF member, where the time of the file
    // takes its place.
    EXPECT_EQ(info.time, 0);
    EXPECT_EQ(info.owner, 0u);
  }
}

TEST_F(ToolArchive, TouchedMemberDateReadBackByAr) {
  need("ar");
  testing::write_text(dir_.path("first_long_member_name.o"), "1");
  testing::write_text(dir_.path("second.o"), "22");
  ASSERT_EQ(testing::run("cd " + dir_.path("") + " && ar rcD lib.a first_long_member_name.o second.o 2>&1"), 0);

  auto environment = testing::fixed_environment(1700000000);  // 14 Nov 2023 22:13:20 UTC
  {
    // The inner scope destroys the handle, and so releases the file, before ar opens it below.
    auto handle = LibraryHandle::open(environment, dir_.path("lib.a"), kOpenRead | kOpenUpdate);
    ASSERT_TRUE(handle);
    std::optional<std::string> name;
    // Leaves second.o as the current member, which is the one touch_member changes. If the list
    // ends first, name is empty and the assertion behind the loop fails.
    while ((name = *handle->next_member()) && *name != "second.o") {
    }
    ASSERT_TRUE(name);
    ASSERT_TRUE(*handle->touch_member());
  }
  std::string listing;
  // ar prints dates in local time, so the zone is fixed to make the expected text the same on
  // every machine.
  ASSERT_EQ(testing::run("TZ=UTC ar tv " + dir_.path("lib.a"), &listing), 0);
  EXPECT_NE(listing.find("Nov 14 22:13 2023 second.o"), std::string::npos) << listing;
  // The member that was not touched still shows the zero date, so the write reached only the
  // header it was meant for.
  EXPECT_NE(listing.find("Jan  1 00:00 1970 first_long_member_name.o"), std::string::npos) << listing;
}

// The ELF objects of a Linux archive: symbols are found through the index
// GNU ar writes, since the members carry no COFF symbol table.
TEST_F(ToolArchive, ElfMembersAreFoundThroughTheSymbolIndex) {
  need("ar");
  need("gcc");
  testing::write_text(dir_.path("caller.c"), "int helper(void);\nint main(void) { return helper(); }\n");
  testing::write_text(dir_.path("helper.c"),
                      "static int hidden;\nint helper(void) { return hidden; }\n"
                      "int a_symbol_name_longer_than_sixteen_chars;\n");
  // The s modifier has ar write the symbol index that these lookups depend on.
  ASSERT_EQ(testing::run("cd " + dir_.path("") +
                         " && gcc -c caller.c helper.c 2>&1 && ar rcs lib.a caller.o helper.o 2>&1"),
            0);
  auto environment = testing::fixed_environment();
  auto handle = LibraryHandle::open(environment, dir_.path("lib.a"), kOpenRead);
  ASSERT_TRUE(handle);
  struct Row {
    const char* symbol;
    std::optional<std::string> member;
    std::optional<std::string> following;  // the handle is left on the member found
  };
  const Row rows[] = {
      {"helper", "helper.o", std::nullopt},  // referenced by caller.o, defined in helper.o
      {"main", "caller.o", "helper.o"},
      {"a_symbol_name_longer_than_sixteen_chars", "helper.o", std::nullopt},
      {"hidden", std::nullopt, std::nullopt},  // static: not in the index
      {"nowhere", std::nullopt, std::nullopt},
  };
  // One handle serves all rows, so a search must not start from the member the last row left
  // current: "main" is found in caller.o although "helper" has just moved the handle to the later
  // helper.o.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.symbol);
    auto found = handle->find_symbol(row.symbol);
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(*found, row.member);
    // After a hit the walk goes on behind the member found; helper.o is the last one, so nothing
    // follows it.
    if (row.member) {
      EXPECT_EQ(*handle->next_member(), row.following);
    }
  }
}

// Two i386 COFF objects: the first references what the second defines.
class MingwObjects : public ToolArchive {
 protected:
  void SetUp() override {
    need("i686-w64-mingw32-as");
    need("i686-w64-mingw32-ar");
    // Gives one symbol of each kind to tell apart: _main is code, _table is data, _scratch is
    // local and uninitialised, and _helper is only referenced.
    testing::write_text(dir_.path("caller.s"),
                        ".file \"caller.c\"\n.text\n.globl _main\n_main: call _helper\n ret\n"
                        ".data\n.globl _table\n_table: .long 1\n"
                        ".bss\n.lcomm _scratch, 4\n");
    // A COFF symbol entry holds names of up to eight characters, so the long name has to go
    // through the string table. The .set line makes a symbol that belongs to no section.
    testing::write_text(dir_.path("helper_with_a_long_name.s"),
                        ".text\n.globl _helper\n_helper: ret\n"
                        ".globl _a_symbol_name_longer_than_eight\n_a_symbol_name_longer_than_eight: ret\n"
                        ".set _absolute, 0x1234\n.globl _absolute\n");
    for (const char* name : {"caller", "helper_with_a_long_name"}) {
      ASSERT_EQ(testing::run("i686-w64-mingw32-as -o " + dir_.path(std::string(name) + ".o") + " " +
                             dir_.path(std::string(name) + ".s") + " 2>&1"),
                0);
    }
    // The caller comes first in the archive, so a search for _helper meets the undefined reference
    // before the definition.
    ASSERT_EQ(testing::run("cd " + dir_.path("") + " && i686-w64-mingw32-ar rcU lib.a caller.o helper_with_a_long_name.o 2>&1"), 0);
  }

  // Maps each name to its flags, the last record winning where a name repeats. For an archive this
  // covers the current member only; for an object or an image, the whole file.
  std::map<std::string, unsigned> symbols(LibraryHandle& handle) {
    std::map<std::string, unsigned> out;
    auto scanned = handle.scan_symbols([&](const SymbolRecord& s) {
      out[s.name] = s.flags;
      return true;
    });
    EXPECT_TRUE(scanned.ok());
    return out;
  }
};

TEST_F(MingwObjects, SingleObjectSymbolKinds) {
  auto environment = testing::fixed_environment();
  auto handle = LibraryHandle::open(environment, dir_.path("caller.o"), kOpenRead);
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->kind(), LibraryKind::kObject);
  EXPECT_EQ(handle->format_name(), "coff");
  auto flags = symbols(*handle);
  // The 0x10 bit marks a global and the low digit is the kind, so 0x11 is global code, 0x12 global
  // data and 0x14 a global that is undefined here.
  EXPECT_EQ(flags["_main"], 0x11u);
  EXPECT_EQ(flags["_table"], 0x12u);
  EXPECT_EQ(flags["_helper"], 0x14u);
  EXPECT_EQ(flags["_scratch"] & 0x10, 0u);  // static
  // Section names are listed as symbols as well, with a kind but without the global bit.
  EXPECT_EQ(flags[".text"], 0x01u);
  EXPECT_EQ(flags[".bss"], 0x03u);
  EXPECT_TRUE(flags.count("caller.c"));  // the file name from its auxiliary entry
  // An object is not a library: nothing to search.
  EXPECT_EQ(*handle->find_symbol("_main"), std::nullopt);
}

TEST_F(MingwObjects, ArchiveMemberSymbolsAndSearch) {
  auto environment = testing::fixed_environment();
  auto handle = LibraryHandle::open(environment, dir_.path("lib.a"), kOpenRead);
  ASSERT_TRUE(handle);
  ASSERT_EQ(**handle->next_member(), "caller.o");
  // The second member has to be current before the scan, as the symbols checked below are defined
  // there.
  ASSERT_EQ(**handle->next_member(), "helper_with_a_long_name.o");
  auto flags = symbols(*handle);
  EXPECT_EQ(flags["_a_symbol_name_longer_than_eight"], 0x11u);  // from the string table
  EXPECT_EQ(flags["_absolute"], 0x15u);

  struct Row {
    const char* symbol;
    std::optional<std::string> member;
  };
  const Row rows[] = {
      {"_helper", "helper_with_a_long_name.o"},  // referenced first, defined later
      {"_main", "caller.o"},
      {"_a_symbol_name_longer_than_eight", "helper_with_a_long_name.o"},
      {"_scratch", std::nullopt},  // static
      {"_nowhere", std::nullopt},
  };
  // The walk above ended on the second member, yet _main must be found in the first, so the search
  // may not begin at the current member.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.symbol);
    auto found = handle->find_symbol(row.symbol);
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(*found, row.member);
  }
}

TEST_F(MingwObjects, PeImageSymbols) {
  need("i686-w64-mingw32-ld");
  ASSERT_EQ(testing::run("i686-w64-mingw32-ld -e _main -o " + dir_.path("prog.exe") + " " + dir_.path("caller.o") +
                         " " + dir_.path("helper_with_a_long_name.o") + " 2>&1"),
            0);
  auto environment = testing::fixed_environment();
  auto handle = LibraryHandle::open(environment, dir_.path("prog.exe"), kOpenRead);
  ASSERT_TRUE(handle);
  // A linked image is handled as one object, so its symbols are scanned without a call of
  // next_member.
  EXPECT_EQ(handle->kind(), LibraryKind::kObject);
  EXPECT_EQ(handle->format_name(), "coff");
  auto flags = symbols(*handle);
  EXPECT_EQ(flags["_main"] & 0x10, 0x10u);
  EXPECT_EQ(flags["_helper"] & 0x10, 0x10u);
  // Linking has joined the reference in caller.o with its definition, so the image must no longer
  // list _helper as undefined.
  EXPECT_NE(flags["_helper"] & 0x0F, 0x04u);
}

}  // namespace
}  // namespace objlib
