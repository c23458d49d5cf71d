#pragma once
// Product record files: one line of text per installed product,
//   major "." minor TAB "product" TAB "date" TAB "fourth field" LF
// read back with the formatted-scan pattern
//   "%80[^.].%s\t\"%80[^\"]\"\t\"%80[^\"]\"\t\"%80[^\"]\"\n"
// in which "\t" and "\n" match any run of white space.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace install {

// Root-relative paths; callers pass them through rt::map_root_path.
inline constexpr std::string_view kRecordFilePath = "/etc/product.cfg";
inline constexpr std::string_view kOldRecordFilePath = "/product.cfg";  // older layout
inline constexpr std::string_view kNewRecordFilePath = "/etc/nproduct.cfg";

// Width of the major release and of each quoted field in the scan pattern.
inline constexpr std::size_t kFieldWidth = 80;
// The fourth field the installer carries for a record that has none.
inline constexpr std::string_view kInstallMissingFourthField = "00000000";

struct ProductRecord {
  std::string major;
  std::string minor;    // one word, no length limit
  std::string product;  // records are told apart by this, compared exactly
  std::string date;     // ctime form without its line feed
  std::string fourth;
};

// Scans one line with the reading pattern, storing each field as it is
// converted (fields after a failure keep their values, as with a formatted
// scan). Returns the number of fields converted, 0 to 5.
int scan_record_line(std::string_view line, ProductRecord& record);

// A record when the line gives at least major, minor and product name; the
// fourth field is `missing_fourth` when the line has none.
std::optional<ProductRecord> parse_record_line(std::string_view line,
                                               std::string_view missing_fourth);

// What reading does at a line that is not a record: stop there (the lines
// after it are not read), or pass over it and read on.
enum class UnreadableLine { kStop, kSkip };

// The records of a file in order, up to the first line that is not a record
// (or all of them, passing over such lines). nullopt when the file cannot be
// opened (errno tells why).
std::optional<std::vector<ProductRecord>> read_product_records(
    std::string_view path, std::string_view missing_fourth,
    UnreadableLine unreadable = UnreadableLine::kStop);

enum class WriteOutcome { kWritten, kCreateFailed, kWriteFailed, kRenameFailed };

// Writes the records to the new file `new_path` (created or truncated) and
// renames it to `path`, so that `path` always holds a whole record file.
// The new file is removed again when it cannot be written whole; errno
// tells why a step failed.
WriteOutcome replace_record_file(std::string_view new_path, std::string_view path,
                                 const std::vector<ProductRecord>& records);

// The line the installer writes for a record, line feed included.
std::string format_record(const ProductRecord& record);

// Orders an installed release against another: major fields compared as
// texts, character by character, then the minor fields the same way.
// Negative when the installed one orders before, 0 when equal, positive after.
int compare_releases(std::string_view installed_major, std::string_view installed_minor,
                     std::string_view major, std::string_view minor);

}  // namespace install
