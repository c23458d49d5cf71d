#pragma once
// Keeps modal boxes from stopping a test: while a watcher lives, every
// modal box that opens is handed to its handler, or, for a message box
// without one, recorded and closed.
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

namespace cmdpanel {

struct ShownMessage {
  QString caption;
  QString text;
  QMessageBox::Icon icon;
};

class ModalWatcher {
 public:
  // Called for a modal dialog that is not a message box; it must close it.
  using Handler = std::function<void(QDialog*)>;
  explicit ModalWatcher(Handler handler = nullptr);

  void setHandler(Handler handler) { handler_ = std::move(handler); }
  const std::vector<ShownMessage>& messages() const { return messages_; }
  std::vector<QString> texts() const;
  void clear() { messages_.clear(); }

 private:
  void poll();
  Handler handler_;
  QPointer<QDialog> handling_;
  QTimer timer_;
  std::vector<ShownMessage> messages_;
};

}  // namespace cmdpanel
