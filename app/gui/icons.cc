/*
 * Draws the program's icons with QPainter instead of loading images. Each Paint function draws in
 * its own square of units: 64 for the program icon and 20 for the button icons. Draw renders it
 * once per pixel size, scaling the painter by size / units, and collects every pixmap into one
 * QIcon so Qt can pick the nearest size.
 */
#include "app/gui/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace certfill {

namespace {

// The drawing of data/certfill.svg, in its 64 x 64 units.
void PaintCertificate(QPainter& p) {
  // Antialiasing keeps the slanted ribbon edges and the round seal smooth even at 16 pixels.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x5a, 0x6b, 0x7d), 2));
  p.setBrush(QColor(0xfd, 0xfb, 0xf2));
  p.drawRoundedRect(QRectF(10, 4, 44, 56), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2f, 0x6d, 0xb5));
  // A bar across the top, then four grey lines of differing lengths below it.
  p.drawRect(QRectF(18, 10, 28, 4));
  p.setBrush(QColor(0x9a, 0xa7, 0xb5));
  p.drawRect(QRectF(18, 20, 28, 2.5));
  p.drawRect(QRectF(18, 26, 22, 2.5));
  p.drawRect(QRectF(18, 32, 26, 2.5));
  p.drawRect(QRectF(18, 38, 14, 2.5));
  p.setBrush(QColor(0xa0, 0x0c, 0x24));
  // Two ribbon tails, mirror images about x = 42, painted before the seal so that it covers their
  // tops.
  QPainterPath left;
  left.moveTo(36, 51);
  left.lineTo(33, 62);
  left.lineTo(37, 59);
  left.lineTo(40, 62);
  left.lineTo(41, 53);
  left.closeSubpath();
  QPainterPath right;
  right.moveTo(48, 51);
  right.lineTo(51, 62);
  right.lineTo(47, 59);
  right.lineTo(44, 62);
  right.lineTo(43, 53);
  right.closeSubpath();
  p.drawPath(left);
  p.drawPath(right);
  p.setBrush(QColor(0xc8, 0x10, 0x2e));
  // The filled seal first, then an outlined ring of radius 5.5 inside it.
  p.drawEllipse(QPointF(42, 46), 9, 9);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xf5, 0xd7, 0x6e), 1.5));
  p.drawEllipse(QPointF(42, 46), 5.5, 5.5);
}

// A page under a magnifying glass, in 20 x 20 units.
void PaintPreview(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x5a, 0x6b, 0x7d), 1.2));
  p.setBrush(QColor(0xfd, 0xfb, 0xf2));
  p.drawRect(QRectF(2.5, 1.5, 11, 14));
  p.setPen(QPen(QColor(0x9a, 0xa7, 0xb5), 1));
  for (double y : {4.5, 7.0, 9.5}) p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
  p.setPen(QPen(QColor(0x2f, 0x6d, 0xb5), 1.8));
  // The lens is filled with translucent white, alpha 170 of 255, so the page's lines show through.
  p.setBrush(QColor(255, 255, 255, 170));
  p.drawEllipse(QPointF(11.5, 11), 4, 4);
  p.setPen(QPen(QColor(0x2f, 0x6d, 0xb5), 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(14.5, 14), QPointF(18, 17.5));
}

// A printer with a sheet coming out.
void PaintPrinter(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x5a, 0x6b, 0x7d), 1.2));
  p.setBrush(QColor(0xfd, 0xfb, 0xf2));
  p.drawRect(QRectF(5.5, 1.5, 9, 6));
  p.setBrush(QColor(0xb8, 0xc4, 0xd0));
  p.drawRoundedRect(QRectF(1.5, 7.5, 17, 7), 1.5, 1.5);
  p.setBrush(QColor(0xfd, 0xfb, 0xf2));
  p.drawRect(QRectF(5.5, 12.5, 9, 6));
  p.setPen(QPen(QColor(0x9a, 0xa7, 0xb5), 1));
  for (double y : {14.5, 16.5}) p.drawLine(QPointF(7, y), QPointF(13, y));
}

// A list of names with check marks.
void PaintPupils(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 3; ++i) {
    // Rows at y 3.5, 9 and 14.5.
    const double y = 3.5 + 5.5 * i;
    p.setPen(QPen(QColor(0x5a, 0x6b, 0x7d), 1));
    p.setBrush(QColor(0xfd, 0xfb, 0xf2));
    p.drawRect(QRectF(1.5, y - 2, 4, 4));
    // The middle row is left unticked.
    if (i != 1) {
      p.setPen(QPen(QColor(0x2e, 0x8b, 0x3a), 1.6, Qt::SolidLine, Qt::RoundCap));
      p.drawPolyline(QPolygonF({QPointF(2.3, y), QPointF(3.4, y + 1.2), QPointF(5.8, y - 2.4)}));
    }
    p.setPen(QPen(QColor(0x5a, 0x6b, 0x7d), 1.4));
    p.drawLine(QPointF(8, y), QPointF(18, y));
  }
}

QIcon Draw(void (*paint)(QPainter&), double units, std::initializer_list<int> sizes) {
  QIcon icon;
  for (int size : sizes) {
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so it is cleared to transparent and only the drawing is
    // opaque.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // For 32 pixels and 64 units the scale is 0.5, so the 56-unit-tall page becomes 28 pixels
    // tall.
    painter.scale(size / units, size / units);
    paint(painter);
    // Painting is ended before the pixmap is handed to the icon.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

QIcon AppIcon() {
  return Draw(PaintCertificate, 64, {16, 24, 32, 48, 64, 128, 256});
}

QIcon PreviewIcon() {
  return Draw(PaintPreview, 20, {16, 20, 32, 40});
}

QIcon PrintIcon() {
  return Draw(PaintPrinter, 20, {16, 20, 32, 40});
}

QIcon PupilsIcon() {
  return Draw(PaintPupils, 20, {16, 20, 32, 40});
}

}  // namespace certfill
