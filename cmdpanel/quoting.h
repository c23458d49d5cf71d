#pragma once
// Quoting of words in the scripts cmdpanel writes.
#include <string>

namespace cmdpanel {

// The text in single quotes. With `escape`, a quote inside it is written as
// '\'' so that the KornShell reads the text whole; COMMAND.COM has no such
// quoting, so there the text is left as it is.
std::string single_quoted(const std::string& text, bool escape);

// The word as the KornShell should read it: as it stands when it holds only
// harmless characters, else in single quotes.
std::string shell_word(const std::string& word);

}  // namespace cmdpanel
