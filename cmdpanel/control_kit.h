#pragma once
// Makes the controls of a dialog template: the standard Qt widgets, or the
// shaded controls of the alternative template. Both give the same kinds of
// control, so one layout serves the two templates.
#include <QAbstractButton>
#include <QLabel>
#include <memory>

namespace cmdpanel {

class ControlKit {
 public:
  virtual ~ControlKit() = default;
  // A group of controls; the caller gives it a layout.
  virtual QWidget* panel(const QString& title) = 0;
  virtual QAbstractButton* check(const QString& text) = 0;
  virtual QAbstractButton* radio(const QString& text) = 0;
  virtual QLabel* label(const QString& text) = 0;
};

std::unique_ptr<ControlKit> control_kit(bool shaded);

}  // namespace cmdpanel
