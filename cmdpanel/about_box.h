#pragma once
// The about box (product title, the maker's notice and the command's icon)
// and the support box it leads to.
#include <QDialog>
#include <QIcon>

namespace cmdpanel {

namespace about_id {
constexpr int kOk = 1, kIcon = 31, kSupport = 32;
}

class AboutBox : public QDialog {
 public:
  AboutBox(const QIcon& icon, QWidget* parent);

 private:
  void support();
};

class SupportBox : public QDialog {
 public:
  explicit SupportBox(QWidget* parent);
};

}  // namespace cmdpanel
