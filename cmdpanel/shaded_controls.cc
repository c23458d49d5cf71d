/*
 * Paints a panel, a check box, a radio button and a label by hand with QPainter, while state,
 * focus and mouse handling stay with the Qt base classes. The two buttons share their geometry:
 * indicator_rect places a 13-pixel square at the left, and button_text writes the caption to its
 * right, so a change to kIndicator moves both. Edges are drawn as pairs of light and dark lines,
 * whose order decides whether a shape looks raised or sunk.
 */
#include "cmdpanel/shaded_controls.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

namespace cmdpanel {

namespace {

const QColor kLight(255, 255, 255);
const QColor kShadow(128, 128, 128);
const QColor kFace(212, 208, 200);
constexpr int kIndicator = 13;

// A rectangle with a light and a dark edge: raised or sunk.
void bevel(QPainter& p, const QRect& r, bool raised) {
  p.setPen(raised ? kLight : kShadow);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(raised ? kShadow : kLight);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

// The text of a button beside its indicator, with its mnemonic underlined and
// a dotted frame while it has the focus.
void button_text(QAbstractButton* button, QPainter& p) {
  // The indicator covers x 1 to 13, so text starting at 19 leaves a gap of five pixels, two of
  // which the focus frame takes.
  QRect text_rect = button->rect().adjusted(kIndicator + 6, 0, 0, 0);
  int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
  p.setPen(button->isEnabled() ? button->palette().color(QPalette::WindowText) : kShadow);
  p.drawText(text_rect, flags, button->text());
  if (button->hasFocus()) {
    // Measured with the same flags as the drawing, so the frame fits the caption and not the whole
    // widget.
    QRect bound = p.boundingRect(text_rect, flags, button->text()).adjusted(-2, -1, 2, 1);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bound);
  }
}

QRect indicator_rect(const QWidget* w) {
  return QRect(1, (w->height() - kIndicator) / 2, kIndicator, kIndicator);
}

}  // namespace

ShadedPanel::ShadedPanel(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
  setAutoFillBackground(false);
  // The title is painted from y 4 in a band of font height + 2, ending at height + 6; the top
  // margin of height + 8 keeps laid-out children clear of it.
  setContentsMargins(8, title.isEmpty() ? 8 : fontMetrics().height() + 8, 8, 8);
}

void ShadedPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect().adjusted(0, 0, -1, -1);
  p.fillRect(r, kFace);
  bevel(p, r, true);
  bevel(p, r.adjusted(3, 3, -3, -3), false);
  if (!title_.isEmpty()) {
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::black);
    p.drawText(QRect(8, 4, width() - 16, fontMetrics().height() + 2), Qt::AlignLeft | Qt::AlignVCenter, title_);
  }
}

void ShadedCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect box = indicator_rect(this);
  p.fillRect(box, isEnabled() ? kLight : kFace);
  bevel(p, box, false);
  bevel(p, box.adjusted(1, 1, -1, -1), false);
  if (isChecked()) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(isEnabled() ? Qt::black : kShadow, 2));
    QPointF a(box.left() + 3, box.center().y()), b(box.left() + 5.5, box.bottom() - 3), c(box.right() - 2, box.top() + 3);
    p.drawPolyline(QPolygonF({a, b, c}));
    // Smoothing goes off again before the caption, so that the one-pixel focus frame stays sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
  }
  button_text(this, p);
}

void ShadedRadioButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect box = indicator_rect(this);
  QPointF c = QRectF(box).center();
  double h = kIndicator / 2.0;
  auto diamond = [&c](double half) {
    // Corners run clockwise: 0 top, 1 right, 2 bottom, 3 left. The edge strokes below index them
    // in this order.
    return QPolygonF({QPointF(c.x(), c.y() - half), QPointF(c.x() + half, c.y()), QPointF(c.x(), c.y() + half),
                      QPointF(c.x() - half, c.y())});
  };
  p.setRenderHint(QPainter::Antialiasing);
  QPolygonF outer = diamond(h);
  p.setPen(Qt::NoPen);
  p.setBrush(isEnabled() ? kLight : kFace);
  p.drawPolygon(outer);
  // Upper edges dark, lower edges light: a sunk diamond.
  p.setPen(QPen(kShadow, 1.5));
  p.drawPolyline(QPolygonF({outer[3], outer[0], outer[1]}));
  p.setPen(QPen(kLight, 1.5));
  p.drawPolyline(QPolygonF({outer[1], outer[2], outer[3]}));
  if (isChecked()) {
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? QColor(0, 0, 128) : kShadow);
    // h is 6.5, so the mark reaches 3 pixels from the centre and leaves a rim of the background
    // around it.
    p.drawPolygon(diamond(h - 3.5));
  }
  p.setRenderHint(QPainter::Antialiasing, false);
  button_text(this, p);
}

void ShadedStatic::paintEvent(QPaintEvent* event) {
  // drawText would show rich text as raw markup, and text() is also empty for a label that holds a
  // pixmap; QLabel paints both.
  if (text().isEmpty() || textFormat() == Qt::RichText) return QLabel::paintEvent(event);
  QPainter p(this);
  int flags = static_cast<int>(alignment()) | Qt::TextShowMnemonic | (wordWrap() ? Qt::TextWordWrap : 0);
  QRect r = contentsRect();
  // The light copy goes first, one pixel down and right, so that the real text covers it and
  // leaves just the highlight.
  p.setPen(kLight);
  p.drawText(r.translated(1, 1), flags, text());
  p.setPen(isEnabled() ? palette().color(QPalette::WindowText) : kShadow);
  p.drawText(r, flags, text());
}

}  // namespace cmdpanel
