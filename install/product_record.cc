/*
 * Reads, writes and orders product record files. Reading gathers chunks into lines and runs each
 * line through Scanner, which imitates a formatted scan and moves only forward. Writing builds the
 * whole text first and puts it in place by renaming a new file. format_record and scan_record_line
 * must agree on the layout, since one reads back what the other wrote.
 */
#include "install/product_record.h"

#include <fcntl.h>

#include <cerrno>

#include "runtime/file_system.h"

namespace install {
namespace {

// White space as a formatted scan sees it in the C locale.
bool is_scan_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The input side of a formatted scan over one line.
class Scanner {
 public:
  // Only a view is held, so the line must outlive the scanner.
  explicit Scanner(std::string_view text) : text_(text) {}

  // A white-space directive: any run of white space, none included.
  void skip_space() {
    while (pos_ < text_.size() && is_scan_space(text_[pos_])) ++pos_;
  }

  // An ordinary character of the pattern.
  bool literal(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // "%<width>[^<stop>]": one to `width` characters other than `stop`.
  bool scan_set_excluding(char stop, std::size_t width, std::string& out) {
    // The width ends the field, not the line: of an 81-character major 80 are taken, and the
    // literal dot expected next then fails on the last one.
    std::size_t start = pos_;
    while (pos_ < text_.size() && pos_ - start < width && text_[pos_] != stop) ++pos_;
    // An empty match fails and leaves `out` untouched, so a field written as two quotes is not
    // converted.
    if (pos_ == start) return false;
    out.assign(text_.substr(start, pos_ - start));
    return true;
  }

  // "%s": leading white space skipped, then one or more other characters.
  bool scan_word(std::string& out) {
    skip_space();
    // Only white space ends the word, so "4.1.2" splits at its first dot into major "4" and minor
    // "1.2".
    std::size_t start = pos_;
    while (pos_ < text_.size() && !is_scan_space(text_[pos_])) ++pos_;
    if (pos_ == start) return false;
    out.assign(text_.substr(start, pos_ - start));
    return true;
  }

  // '"' "%80[^\"]" '"', the quoted fields; `converted` tells whether the
  // inner conversion stored the field even when the closing quote is missing.
  bool scan_quoted(std::string& out, bool& converted) {
    // Cleared first, so that a missing opening quote is reported as nothing converted.
    converted = false;
    if (!literal('"')) return false;
    if (!scan_set_excluding('"', kFieldWidth, out)) return false;
    converted = true;
    return literal('"');
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

int scan_record_line(std::string_view line, ProductRecord& record) {
  Scanner in(line);
  if (!in.scan_set_excluding('.', kFieldWidth, record.major)) return 0;
  if (!in.literal('.')) return 1;
  if (!in.scan_word(record.minor)) return 1;
  std::string* quoted[] = {&record.product, &record.date, &record.fourth};
  int fields = 2;
  for (std::string* field : quoted) {
    in.skip_space();
    bool converted = false;
    bool closed = in.scan_quoted(*field, converted);
    if (converted) ++fields;
    if (!closed) break;
  }
  return fields;
}

std::optional<ProductRecord> parse_record_line(std::string_view line,
                                               std::string_view missing_fourth) {
  ProductRecord record;
  // Set before the scan, which overwrites it only when the line has a fourth field of its own.
  record.fourth = std::string(missing_fourth);
  // Three fields reach as far as the product name; the date may stay empty.
  if (scan_record_line(line, record) < 3) return std::nullopt;
  return record;
}

std::optional<std::vector<ProductRecord>> read_product_records(std::string_view path,
                                                               std::string_view missing_fourth,
                                                               UnreadableLine unreadable) {
  int fd = rt::open_file(path, O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::vector<ProductRecord> records;
  std::string pending;  // text of the line being gathered
  char chunk[4096];
  bool stopped = false;
  auto take_line = [&](std::string_view line) {
    auto record = parse_record_line(line, missing_fourth);
    if (!record) {
      // Under kSkip this stays false, so the bad line is dropped and reading goes on.
      stopped = unreadable == UnreadableLine::kStop;
      return;
    }
    records.push_back(std::move(*record));
  };
  for (;;) {
    long got = rt::read_fd(fd, chunk, sizeof chunk);
    if (got <= 0) break;  // end of file, or a read error: keep what was read
    pending.append(chunk, static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t nl; !stopped && (nl = pending.find('\n', start)) != std::string::npos;
         start = nl + 1)
      take_line(std::string_view(pending).substr(start, nl + 1 - start));
    // Keeps the unfinished tail. If a chunk ends after "1.0 pro", the next chunk is appended to it
    // and the line is scanned whole.
    pending.erase(0, start);
    if (stopped) break;
  }
  // The last line counts even without a line feed.
  if (!stopped && !pending.empty()) take_line(pending);
  rt::close_fd(fd);
  return records;
}

WriteOutcome replace_record_file(std::string_view new_path, std::string_view path,
                                 const std::vector<ProductRecord>& records) {
  int fd = rt::open_file(new_path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return WriteOutcome::kCreateFailed;
  // Gathered into one text so that a single write and one length comparison show whether
  // everything went out.
  std::string text;
  for (const ProductRecord& record : records) text += format_record(record);
  // The sync comes before the rename, so that the final name does not come to stand for data that
  // has not reached the disk.
  bool written = rt::write_fd(fd, text.data(), text.size()) == static_cast<long>(text.size()) &&
                 rt::sync_fd(fd) == 0;
  // Closing and removing the file can change errno, so the first cause is saved here and put back
  // before returning.
  int error = errno;
  if (rt::close_fd(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    rt::remove_file(new_path);
    errno = error;
    return WriteOutcome::kWriteFailed;
  }
  if (rt::rename_file(new_path, path) != 0) return WriteOutcome::kRenameFailed;
  return WriteOutcome::kWritten;
}

// Fields are written as they are. To be read back, a quoted field must be non-empty, free of
// quotes and at most kFieldWidth long.
std::string format_record(const ProductRecord& record) {
  return record.major + "." + record.minor + "\t\"" + record.product + "\"\t\"" + record.date +
         "\"\t\"" + record.fourth + "\"\n";
}

int compare_releases(std::string_view installed_major, std::string_view installed_minor,
                     std::string_view major, std::string_view minor) {
  // Minor fields matter only between equal majors: 3.9 against 4.0 is settled by "3" and "4".
  if (int by_major = installed_major.compare(major); by_major != 0) return by_major;
  return installed_minor.compare(minor);
}

}  // namespace install
