#pragma once
// The installer's dialogue layer: message boxes, yes/no boxes, input boxes
// and forms on the text screen. The caller formats its text; every box is
// centred, takes away a box left by an earlier alert, and puts back what
// was under it.
#include <cstdint>
#include <string>
#include <vector>

#include "install/screen/field.h"
#include "install/screen/form_driver.h"
#include "install/screen/keys.h"
#include "install/screen/markup.h"
#include "install/screen/screen.h"
#include "install/screen/window.h"

namespace screen {

inline constexpr int kBoxFailed = -1;
inline constexpr int kYes = 1;
inline constexpr int kNo = 0;
inline constexpr int kFormEscaped = 0;

// Columns between a box's edge and its text on each side.
int margin_for_style(int style);

// Time 0: a CONTINUE button, waits for any key; a positive time: shown for
// that many seconds; a negative time: left on the screen until the next box
// or close_alert. An empty text only takes away a box left before.
// Gives 0, or kBoxFailed.
int alert(Screen& screen, int style, const std::string& text, int time);
// Takes away a box left on the screen by alert with a negative time.
void close_alert(Screen& screen);

// Gives kYes or kNo (preselect 1 puts the cursor on YES), or kBoxFailed.
int yesno(Screen& screen, int style, const std::string& text, int preselect);

// An input field under the text, as wide as width or, with 0, as the text,
// starting with answer. Gives the accepted text without trailing blanks
// (the answer unchanged when the box could not be made).
std::string question(Screen& screen, int style, const std::string& text,
                     const std::string& answer, int width);

// Gives the number of the chosen button (1 for the first), kFormEscaped for
// Escape, kBoxFailed when the form could not be made. preselect counts the
// fields that take the cursor from 1.
int form(Screen& screen, int style, const std::string& markup, int preselect,
         std::vector<FormItem> items);

}  // namespace screen
