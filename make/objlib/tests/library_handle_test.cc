/*
 * Exercises LibraryHandle from opening to closing: recognising the format, reporting errors,
 * touching a member on disk and finding symbols. Most tests wrap bytes built in memory, while
 * others go through real files in a scratch directory. The environment passed to each open
 * supplies the clock and the zone offset and counts the opens, so tests set it up before opening.
 * Members are reached by stepping with next_member or by find_symbol, and member_info and
 * touch_member then act on the current one. The last test runs on modules assembled by nasm and is
 * skipped where that tool is absent.
 */
#include "make/objlib/library_handle.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "make/objlib/tests/test_support.h"
#include "runtime/file_system.h"

namespace objlib {
namespace {

using testing::Bytes;
using testing::OmfWriter;

// Pads with zeros up to total bytes; total must not be below the prefix length, or resize would
// cut the prefix.
Bytes with_prefix(Bytes prefix, std::size_t total) {
  prefix.resize(total, 0);
  return prefix;
}

TEST(LibraryHandle, RecognisesFormatsCoffFirst) {
  // A PE image starts with MZ as well, so the OMF probe would claim it as a plain executable if it
  // ran first. The header's offset field at 0x3C stays zero here, so the signature at 0x80 has to
  // be found without it.
  Bytes pe = with_prefix({'M', 'Z'}, 0x200);
  const Bytes pe_signature{'P', 'E', 0, 0, 0x4C, 0x01};
  std::copy(pe_signature.begin(), pe_signature.end(), pe.begin() + 0x80);
  Bytes pe_too_far = with_prefix({'M', 'Z'}, 0x600);
  // The six bytes take up offsets 1020 to 1025, so the machine word 0x014C falls just outside the
  // first 1024 bytes and the file counts as a plain MZ executable.
  std::copy(pe_signature.begin(), pe_signature.end(), pe_too_far.begin() + 1020);

  struct Row {
    const char* what;
    Bytes bytes;
    LibraryKind kind;
    const char* format;
  };
  const Row rows[] = {
      {"ar archive", testing::ar_archive({}), LibraryKind::kLibrary, "coff"},
      {"i386 object", with_prefix({0x4C, 0x01}, 20), LibraryKind::kObject, "coff"},
      {"PE image", pe, LibraryKind::kObject, "coff"},
      {"MZ executable", with_prefix({'M', 'Z'}, 64), LibraryKind::kExecutable, "omf"},
      {"PE signature beyond 1024 bytes", pe_too_far, LibraryKind::kExecutable, "omf"},
      {"OMF library", testing::omf_library(16, {}), LibraryKind::kLibrary, "omf"},
      {"OMF object", testing::omf_module("a"), LibraryKind::kObject, "omf"},
      {"other OMF record first", OmfWriter().comment(0, 0, "x").bytes(), LibraryKind::kUnknown, ""},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, LibraryKind::kUnknown, ""},
      {"thin archive", Bytes{'!', '<', 't', 'h', 'i', 'n', '>', '\n'}, LibraryKind::kUnknown, ""},
      {"empty", Bytes{}, LibraryKind::kUnknown, ""},
      {"one byte", Bytes{0x80}, LibraryKind::kUnknown, ""},
      {"x86-64 object", with_prefix({0x64, 0x86}, 20), LibraryKind::kUnknown, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto environment = testing::fixed_environment();
    auto handle = testing::open_bytes(environment, row.bytes);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->kind(), row.kind);
    EXPECT_EQ(handle->format_name(), row.format);
  }
}

TEST(LibraryHandle, UnrecognisedOrInvalidFormatMakesEveryOperationFatal) {
  struct Row {
    // Empty lets the probes decide; a name is taken as given, so "elf" fails even though the bytes
    // are a valid ar archive.
    std::optional<std::string_view> format;
    Bytes bytes;
    const char* message;
  };
  const Row rows[] = {
      {std::nullopt, Bytes{'n', 'o', 'p', 'e'}, "x.lib: format not set"},
      {"elf", testing::ar_archive({}), "x.lib: format invalid: elf"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    auto environment = testing::fixed_environment();
    auto handle = LibraryHandle::open_storage(environment, "x.lib", std::make_unique<MemoryStorage>(row.bytes),
                                              kOpenRead | kOpenUpdate, row.format);
    // All five operations run on the same handle, so an earlier failure must not change what a
    // later one reports. The results are kept in named variables because the loop below points
    // into their error strings.
    auto next = handle->next_member();
    auto info = handle->member_info();
    auto touch = handle->touch_member();
    auto scan = handle->scan_symbols([](const SymbolRecord&) { return true; });
    auto find = handle->find_symbol("_main");
    for (const std::string* error : {&next.error(), &info.error(), &touch.error(), &scan.error(), &find.error()})
      EXPECT_EQ(*error, row.message);
  }
}

TEST(LibraryHandle, GivenFormatSkipsTheOtherProbe) {
  auto environment = testing::fixed_environment();
  Bytes omf = testing::omf_library(16, {testing::omf_module("a")});
  // With "coff" given, the OMF probe is not tried as a fallback: the handle exists, but its kind
  // is unknown and it lists no members.
  auto as_coff = LibraryHandle::open_storage(environment, "x", std::make_unique<MemoryStorage>(omf), kOpenRead, "coff");
  EXPECT_EQ(as_coff->kind(), LibraryKind::kUnknown);
  EXPECT_EQ(testing::member_names(*as_coff), std::vector<std::string>{});
  auto as_omf = LibraryHandle::open_storage(environment, "x", std::make_unique<MemoryStorage>(omf), kOpenRead, "omf");
  EXPECT_EQ(testing::member_names(*as_omf), std::vector<std::string>{"a.obj"});
}

TEST(LibraryHandle, ClosedHandleHasNoFormat) {
  auto environment = testing::fixed_environment();
  auto handle = testing::open_bytes(environment, testing::ar_archive({}));
  // Closing drops the format but leaves the object callable, so next_member reports the same error
  // as for an unrecognised file.
  handle->close();
  auto next = handle->next_member();
  ASSERT_FALSE(next.ok());
  EXPECT_EQ(next.error(), "test.lib: format not set");
}

TEST(LibraryHandle, OpenFailureGivesNoHandleAndIsCounted) {
  testing::ScratchDirectory dir;
  auto environment = testing::fixed_environment();
  // Cleared first, so that ENOENT below can only come from this open.
  errno = 0;
  EXPECT_EQ(LibraryHandle::open(environment, dir.path("missing.lib"), kOpenRead), nullptr);
  EXPECT_EQ(errno, ENOENT);
  testing::write_file(dir.path("lib.a"), testing::ar_archive({}));
  EXPECT_NE(LibraryHandle::open(environment, dir.path("lib.a"), kOpenRead), nullptr);
  // The failed open counts as well: one miss and one success make two.
  EXPECT_EQ(environment.open_calls, 2u);
}

TEST(LibraryHandle, TouchOnDiskNeedsUpdateModeAndSurvivesReopening) {
  testing::ScratchDirectory dir;
  const std::string path = dir.path("t.lib");
  testing::write_file(path, testing::omf_library(
                                21, {testing::omf_module("a", OmfWriter().member_header(0644, 0, 0, 5, 0, "").bytes())}));
  auto environment = testing::fixed_environment(1797753649);
  {
    // Without kOpenUpdate a touch is refused with false, not with an error, which is why the
    // result can be dereferenced.
    auto reader = LibraryHandle::open(environment, path, kOpenRead);
    ASSERT_TRUE(*reader->next_member());
    EXPECT_FALSE(*reader->touch_member());
  }
  {
    // The block ends the updater's life before the file is opened again, so the checks below see
    // what reached the disk.
    auto updater = LibraryHandle::open(environment, path, kOpenRead | kOpenUpdate);
    ASSERT_TRUE(*updater->next_member());
    EXPECT_TRUE(*updater->touch_member());
  }
  auto reader = LibraryHandle::open(environment, path, kOpenRead);
  ASSERT_TRUE(*reader->next_member());
  // The member header comment holds whole seconds, so the odd time comes back exactly, unlike one
  // kept in DOS fields.
  EXPECT_EQ(reader->member_info()->time, 1797753649);
  // The first module starts at offset 21, right after the one-page library header.
  EXPECT_TRUE(testing::module_checksums_valid(testing::read_file(path), 21));
}

TEST(LibraryHandle, TextDateUsesTheEnvironmentTimeZone) {
  Bytes library = testing::omf_library(16, {testing::omf_module("a", OmfWriter().comment(0x00, 0xDD, "7-4-91 10:00:00").bytes())});
  auto environment = testing::fixed_environment();
  environment.utc_offset_at = [](std::int64_t) { return 2 * 3600; };  // two hours east
  auto handle = testing::open_bytes(environment, library);
  ASSERT_TRUE(*handle->next_member());
  // 10:00 local time two hours east of Greenwich is 08:00 UTC, so the offset is subtracted.
  EXPECT_EQ(handle->member_info()->time, 678621600 - 2 * 3600);
}

TEST(LibraryHandle, SystemEnvironmentReadsTz) {
  const char* saved = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer from getenv; afterwards saved
  // only tells whether TZ was set at all. The checks below use EXPECT, since a failing ASSERT
  // would return before TZ is restored.
  std::string old = saved ? saved : "";
  ::setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  LibraryEnvironment environment = system_library_environment();
  EXPECT_EQ(environment.utc_offset_at(678621600), -4 * 3600);  // July: daylight time
  EXPECT_EQ(environment.utc_offset_at(662688000), -5 * 3600);  // January
  if (saved) ::setenv("TZ", old.c_str(), 1);
  else ::unsetenv("TZ");
}

// OMF modules assembled by nasm, gathered into a paged library.
class NasmModules : public ::testing::Test {
 protected:
  // Skipping in SetUp, or a failed ASSERT inside assemble, keeps the test body from running, so
  // the body can rely on both object files.
  void SetUp() override {
    if (!testing::have_tool("nasm")) GTEST_SKIP() << "nasm is not installed";
    assemble("caller", "segment code public class=CODE\nglobal _main\nextern _helper\n_main: call _helper\n ret\n");
    assemble("helper", "segment code public class=CODE\nglobal _helper\n_helper: ret\n");
  }
  // Returns void because ASSERT_EQ leaves the function with a plain return.
  void assemble(const std::string& name, const std::string& source) {
    testing::write_text(dir_.path(name + ".asm"), source);
    ASSERT_EQ(testing::run("nasm -f obj -o " + dir_.path(name + ".obj") + " " + dir_.path(name + ".asm") + " 2>&1"), 0);
  }
  // Constructed with the fixture, before SetUp writes the sources into it.
  testing::ScratchDirectory dir_;
};

TEST_F(NasmModules, ObjectAndLibraryOfAssembledModules) {
  auto environment = testing::fixed_environment();
  auto object = LibraryHandle::open(environment, dir_.path("caller.obj"), kOpenRead);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->kind(), LibraryKind::kObject);
  EXPECT_EQ(testing::member_names(*object), std::vector<std::string>{"caller.obj"});

  Bytes library = testing::omf_library(
      32, {testing::read_file(dir_.path("caller.obj")), testing::read_file(dir_.path("helper.obj"))});
  testing::write_file(dir_.path("app.lib"), library);
  auto handle = LibraryHandle::open(environment, dir_.path("app.lib"), kOpenRead);
  ASSERT_TRUE(handle);
  EXPECT_EQ(testing::member_names(*handle), (std::vector<std::string>{"caller.obj", "helper.obj"}));
  // caller.obj comes first and names _helper too, but only as an extern; the search has to pass it
  // and return the module that defines the symbol.
  EXPECT_EQ(*handle->find_symbol("_helper"), std::optional<std::string>("helper.obj"));
  // _main lies before the member just found, so a search that went on from there would miss it.
  EXPECT_EQ(*handle->find_symbol("_main"), std::optional<std::string>("caller.obj"));
  auto info = handle->member_info();  // the found member is current
  ASSERT_TRUE(info.ok());
  // The size is that of the module alone, without the padding up to the next 32-byte page.
  EXPECT_EQ(info->size, testing::read_file(dir_.path("caller.obj")).size());
}

}  // namespace
}  // namespace objlib
