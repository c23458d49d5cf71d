/*
 * Judges a reply by how it starts: "yellow" gives 1, " y" and empty text give -1.
 */
#include "reply.h"

#include <regex>
#include <string>

namespace rt {

int classify_reply(std::string_view reply) {
  static const std::regex yes("^[yY]");
  static const std::regex no("^[nN]");
  std::string text(reply);
  if (std::regex_search(text, yes)) return 1;
  if (std::regex_search(text, no)) return 0;
  return -1;
}

}  // namespace rt
