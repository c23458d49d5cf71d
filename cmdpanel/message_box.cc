/*
 * Shows one message after a beep and returns only when the user has closed the box.
 */
#include "cmdpanel/message_box.h"

#include <QApplication>

namespace cmdpanel {

void show_message(QWidget* owner, const QString& caption, const QString& text, QMessageBox::Icon icon) {
  QApplication::beep();
  QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace cmdpanel
