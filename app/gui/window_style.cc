#include "app/gui/window_style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>
#include <QWidget>

namespace certfill {

namespace {

// Tahoma when fontconfig knows it; else Wine's metric-compatible Tahoma (package fonts-wine)
// loaded for this program alone, so that the texts keep the widths the window was laid out for;
// else Qt's default sans face.
QString WindowFamily() {
  const QString tahoma = QStringLiteral("Tahoma");
  if (QFontDatabase::families().contains(tahoma)) return tahoma;
  // Only the regular face: Wine's bold is hardly bolder, Qt's synthetic bold reads better.
  if (QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")) >= 0 &&
      QFontDatabase::families().contains(tahoma))
    return tahoma;
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace

QFont WindowFont(int pixel_size) {
  static const QString family = WindowFamily();
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixel_size);
  return font;
}

QColor SystemColor(QPalette::ColorRole role) {
  return QApplication::palette().color(role);
}

void SetBackground(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

void SetTextColor(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, colour);
  widget.setPalette(palette);
}

void MakeFixedWindow(QWidget& window, int client_width, int client_height) {
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  window.setFixedSize(client_width, client_height);
}

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QApplication::primaryScreen();
  if (!screen) return;
  // The client rectangle is centred; move() places the frame, which sits around it (its size is
  // known once the window manager has framed the window, zero before).
  const QRect area = screen->geometry();
  const QPoint frame = window.geometry().topLeft() - window.frameGeometry().topLeft();
  window.move(area.x() + (area.width() - window.width()) / 2 - frame.x(),
              area.y() + (area.height() - window.height()) / 2 - frame.y());
}

}  // namespace certfill
