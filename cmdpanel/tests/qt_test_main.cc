// The dialog tests run inside cmdpanel's own application object, on the
// offscreen platform unless a display platform was asked for.
#include <gtest/gtest.h>

#include "cmdpanel/cmdpanel_application.h"

namespace {
// The offscreen platform says on every window that it cannot size it to
// its hints; that says nothing about the dialog.
QtMessageHandler standard_handler = nullptr;

void quiet_platform(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains("propagateSizeHints")) return;
  if (standard_handler) standard_handler(type, context, text);
}
}  // namespace

int main(int argc, char** argv) {
  standard_handler = qInstallMessageHandler(quiet_platform);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  cmdpanel::CmdPanelApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
