/*
 * Paints a 32 by 32 icon in memory: a blue rounded square with white letters on a transparent
 * ground.
 */
#include "cmdpanel/command_icon.h"

#include <QPainter>
#include <QPixmap>

namespace cmdpanel {

QIcon command_icon(int icon_id) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0, 96, 160));
  p.setPen(QPen(Qt::black, 1));
  // The one-pixel pen is centred on the path, so an edge at 1.5 covers exactly the pixel from 1 to
  // 2.
  p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 5, 5);
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(14);
  p.setFont(font);
  // Icon 12 is make's; others would get their own drawing.
  p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, icon_id == 12 ? "mk" : "?");
  return QIcon(pixmap);
}

}  // namespace cmdpanel
