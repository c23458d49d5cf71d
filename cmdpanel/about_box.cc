/*
 * Builds two modal boxes from plain Qt widgets and links them: OK accepts either box, while the
 * Support button closes the first and opens the second. Controls get numeric ids as they are made,
 * so they can be found the same way as those of a command dialog. Every widget has a Qt parent,
 * which deletes it.
 */
#include "cmdpanel/about_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "cmdpanel/control_id.h"

namespace cmdpanel {

namespace {
// Makes a button and gives it its id; connecting the click is left to the caller.
QPushButton* button(const QString& text, int id, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  set_control_id(b, id);
  return b;
}
}  // namespace

AboutBox::AboutBox(const QIcon& icon, QWidget* parent) : QDialog(parent) {
  setWindowTitle("About CmdPanel");
  setObjectName("ABOUT");
  auto* icon_label = new QLabel(this);
  set_control_id(icon_label, about_id::kIcon);
  icon_label->setPixmap(icon.pixmap(32, 32));
  auto* text = new QLabel(
      "<b>maketools</b><br>CmdPanel: the make dialog<br>Version 1.0<br><br>"
      "The make tool set for Linux, with its front end.",
      this);
  auto* ok = button("OK", about_id::kOk, this);
  ok->setDefault(true);
  auto* support = button("&Support...", about_id::kSupport, this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(support, &QPushButton::clicked, this, &AboutBox::support);

  auto* top = new QHBoxLayout;
  top->addWidget(icon_label, 0, Qt::AlignTop);
  top->addWidget(text, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(support);
  // Constructing the layout on the dialog installs it there; the nested layouts then pass to it
  // through addLayout.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
}

// accept() only hides this box, so the object is still valid while the second box runs its own
// event loop. The new box gets this one's parent, since a hidden dialog would be a poor owner for
// a visible one.
void AboutBox::support() {
  accept();
  SupportBox box(parentWidget());
  box.exec();
}

SupportBox::SupportBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Support");
  setObjectName("SUPPORT");
  auto* text = new QLabel(
      "For help with maketools, see the help file that comes with it\n"
      "and the README of the distribution; report problems to the\n"
      "maketools maintainers through the project's issue tracker.",
      this);
  auto* ok = button("OK", about_id::kOk, this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace cmdpanel
