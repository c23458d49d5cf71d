#pragma once
// Every control of a command dialog carries its numeric id as the dynamic
// property "controlId", so that code and tests find controls by id.
#include <QWidget>

namespace cmdpanel {

inline constexpr const char* kControlId = "controlId";

inline void set_control_id(QWidget* widget, int id) { widget->setProperty(kControlId, id); }

// The id of the widget, or 0 when it has none.
inline int control_id(const QWidget* widget) {
  QVariant v = widget->property(kControlId);
  return v.isValid() ? v.toInt() : 0;
}

// The control below `root` with that id, or nullptr.
inline QWidget* find_control(const QWidget* root, int id) {
  for (QWidget* w : root->findChildren<QWidget*>())
    if (control_id(w) == id) return w;
  return nullptr;
}

}  // namespace cmdpanel
