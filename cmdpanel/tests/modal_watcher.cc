#include "modal_watcher.h"

#include <QApplication>
#include <QDialog>

namespace cmdpanel {

ModalWatcher::ModalWatcher(Handler handler) : handler_(std::move(handler)) {
  timer_.setInterval(5);
  QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
  timer_.start();
}

std::vector<QString> ModalWatcher::texts() const {
  std::vector<QString> out;
  for (const ShownMessage& m : messages_) out.push_back(m.text);
  return out;
}

void ModalWatcher::poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return;
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    messages_.push_back({box->windowTitle(), box->text(), box->icon()});
    box->done(QMessageBox::Ok);
  } else if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog != handling_) {
    // The handler may open the next box, whose event loop must not run
    // inside this timer's call (a timer does not fire within itself).
    handling_ = dialog;
    QTimer::singleShot(0, dialog, [this, dialog] {
      if (handler_)
        handler_(dialog);
      else
        dialog->reject();
    });
  }
}

}  // namespace cmdpanel
