/*
 * Builds the complete output as one string. Each record file is mapped through the RootMap, read,
 * and turned into one line per record; the support text ends the output in every case. A file that
 * gives no result does not stop the other from being listed.
 */
#include "tools/prodinfo/product_listing.h"

#include "install/product_record.h"

namespace prodinfo {

const std::string_view kSupportText =
    "For technical support, please contact:\n"
    "\n"
    "    Make Tools Product Support\n"
    "    1200 Example Parkway, Suite 400\n"
    "    Springfield, XX 00000\n"
    "\n"
    "    Telephone: +1 555 0100 (weekdays, 9:00 to 17:00)\n"
    "    Fax:       +1 555 0199\n"
    "    E-mail:    support@example.com\n"
    "\n"
    "Please have the release numbers above at hand when you call.\n";

std::string product_listing(rt::RootMap& roots) {
  std::string out;
  // Tracks records rather than files, because a file can be read and still hold no record.
  bool listed_any = false;
  // The older layout first, as the installer carries its records forward.
  for (std::string_view file : {install::kOldRecordFilePath, install::kRecordFilePath}) {
    // A file that cannot be opened simply contributes nothing.
    auto records = install::read_product_records(roots.map_root_path(file), kMissingFourthField);
    if (!records) continue;
    for (const auto& r : *records) {
      out += r.product;
      out += " Release ";
      out += r.major;
      out += '.';
      out += r.minor;
      out += kFourthFieldLabel;
      out += r.fourth;
      out += '\n';
      listed_any = true;
    }
  }
  if (listed_any) out += '\n';
  out += kSupportText;
  return out;
}

}  // namespace prodinfo
