/*
 * Offers two interchangeable sets of widgets behind one interface, and control_kit picks the set.
 * Widgets are made without a parent, so the caller must place them in a layout or own them
 * otherwise.
 */
#include "cmdpanel/control_kit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

#include "cmdpanel/shaded_controls.h"

namespace cmdpanel {

namespace {

class StandardKit : public ControlKit {
 public:
  QWidget* panel(const QString& title) override { return new QGroupBox(title); }
  QAbstractButton* check(const QString& text) override { return new QCheckBox(text); }
  QAbstractButton* radio(const QString& text) override { return new QRadioButton(text); }
  QLabel* label(const QString& text) override { return new QLabel(text); }
};

class ShadedKit : public ControlKit {
 public:
  QWidget* panel(const QString& title) override { return new ShadedPanel(title); }
  QAbstractButton* check(const QString& text) override { return new ShadedCheckBox(text); }
  QAbstractButton* radio(const QString& text) override { return new ShadedRadioButton(text); }
  QLabel* label(const QString& text) override { return new ShadedStatic(text); }
};

}  // namespace

// The kits hold no state and keep no pointer to what they make, so the widgets may outlive the
// kit.
std::unique_ptr<ControlKit> control_kit(bool shaded) {
  if (shaded) return std::make_unique<ShadedKit>();
  return std::make_unique<StandardKit>();
}

}  // namespace cmdpanel
