// x_screenshot FILE.png: the whole screen of $DISPLAY as a PNG file, for
// looking at what the end-to-end tests left on the screen.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: x_screenshot file.png\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !screen->grabWindow(0).save(argv[1], "PNG")) {
    std::fprintf(stderr, "x_screenshot: cannot grab the screen into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
