#include "make/token_scanner.h"

#include <cstring>

#include "make/char_set.h"
#include "make/diagnostics.h"

namespace mk {

namespace {

constexpr std::size_t kStopSetSize = 10;  // room of the stop set, NUL included

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }

char* skip_space(char* p) {
  while (is_space(*p)) ++p;
  return p;
}

}  // namespace

char* token_cursor::rest() {
  if (position && saved) {
    *position = saved;
    saved = 0;
  }
  return position;
}

std::string_view Get_token(MakeState& state, token_cursor& cursor, const char* delimiters,
                           bool group) {
  char* p = cursor.rest();
  if (!p) return "";

  std::size_t delimiter_count = delimiters ? std::strlen(delimiters) : 0;
  if (delimiters && delimiter_count + 3 >= kStopSetSize) {
    report_fatal(state, "Internal error: 10 too small in Get_token()");
  }
  // The delimiters; what ends an ordinary token (white space, a delimiter,
  // the end); what ends one in a group (white space, the first delimiter,
  // the end).
  CharSet delimiter_set, stop_set, group_stop_set;
  for (std::size_t i = 0; i < delimiter_count; ++i) delimiter_set.add(delimiters[i]);
  stop_set = delimiter_set;
  for (char c : {' ', '\t', '\n', '\0'}) {
    stop_set.add(c);
    group_stop_set.add(c);
  }
  if (delimiter_count) group_stop_set.add(delimiters[0]);
  const CharSet& token_end = group ? group_stop_set : stop_set;

  char* start = nullptr;
  char* end = nullptr;
  for (;;) {
    p = skip_space(p);
    if (*p == '\0') {
      cursor.position = p;
      return "";
    }
    if (*p == '"' && (delimiters || cursor.quote == 0)) {
      ++p;
      if (cursor.quote == 0) {
        // The cursor sat on the closing quote of the previous token.
        cursor.quote = 1;
        continue;
      }
      char* close = p;
      for (;;) {
        close = std::strchr(close, '"');
        if (!close) report_fatal(state, "Unmatched \"quote");
        if (close[1] == '"') {
          close += 2;
          continue;
        }
        break;
      }
      if (close == p) {  // an empty pair of quotes
        p = close + 1;
        continue;
      }
      start = p;
      if (delimiters && !stop_set.has(close[1])) {
        // "a b"c: the closing quote goes and the token runs on.
        std::memmove(close, close + 1, std::strlen(close + 1) + 1);
        end = close;
        while (!token_end.has(*end)) ++end;
      } else {
        cursor.quote = 0;
        end = close;
      }
      break;
    }
    start = p;
    if (!delimiters) {
      end = p + std::strlen(p);
      break;
    }
    if (delimiter_set.has(*p) && (!group || *p == delimiters[0])) {
      end = p;
      while (delimiter_set.has(*end)) ++end;
      break;
    }
    end = p;
    while (!token_end.has(*end)) ++end;
    if (end == start) ++end;  // a lone delimiter is a token of its own
    break;
  }

  cursor.position = end;
  cursor.saved = *end;
  *end = '\0';
  return std::string_view(start, static_cast<std::size_t>(end - start));
}

}  // namespace mk
