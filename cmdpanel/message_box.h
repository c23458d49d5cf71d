#pragma once
// Problems are shown after a beep in a modal message box captioned with the
// dialog's title.
#include <QMessageBox>
#include <QString>

namespace cmdpanel {

void show_message(QWidget* owner, const QString& caption, const QString& text, QMessageBox::Icon icon);

}  // namespace cmdpanel
