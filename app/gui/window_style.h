// The look the windows share: the Tahoma face (Wine's where the real one is missing, else Qt's
// default sans face) at pixel sizes of 96 dots per inch, system colours from the application's
// palette, fixed windows with only a close button, and centring on the screen.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace certfill {

// Tahoma at `pixel_size` (8 point is 11 pixels, 12 point 16), or the default sans face.
QFont WindowFont(int pixel_size);

// A system colour from the palette (button face → Button, active caption → Highlight,
// window text → WindowText).
QColor SystemColor(QPalette::ColorRole role);

// The background (QPalette::Window, filled) and the text colour (QPalette::WindowText).
void SetBackground(QWidget& widget, const QColor& colour);
void SetTextColor(QWidget& widget, const QColor& colour);

// A window with a fixed client area, a title bar with only the close button.
void MakeFixedWindow(QWidget& window, int client_width, int client_height);

// Centres the client rectangle: its left = (screen width − client width) div 2, the same for top.
void CentreOnScreen(QWidget& window);

}  // namespace certfill
