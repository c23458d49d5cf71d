#pragma once
// The controls of the alternative dialog template, drawn with a 3-D look of
// their own: a shaded panel, a check box, a diamond-shaped radio button and
// an embossed static text.
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

namespace cmdpanel {

class ShadedPanel : public QWidget {
 public:
  ShadedPanel(const QString& title, QWidget* parent = nullptr);
  QString title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
};

class ShadedCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ShadedRadioButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ShadedStatic : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace cmdpanel
