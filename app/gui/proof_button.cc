/*
 * Writes the proof sheet from the main window through a small icon button in the save group. The
 * button copies the enabled state of SaveButton when it is built and then through an event filter
 * on that button, so the two are usable at the same time. A click asks for a folder and writes the
 * sheet for the loaded state and the manufacturer chosen in the list, if any. The result goes to
 * the status bar and errors go to the dialogs.
 */
#include "app/gui/proof_button.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>

#include "app/check.h"
#include "app/gui/dialogs.h"
#include "app/gui/main_window.h"
#include "app/pages/manufacturers.h"
#include "app/proof.h"

namespace certfill {

namespace {

// A sheet with lines of text and a tick.
QIcon ProofIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x5a, 0x6b, 0x7d), 1.5));
  p.setBrush(QColor(0xfd, 0xfb, 0xf2));
  p.drawRect(QRectF(5, 2, 20, 27));
  p.setPen(QPen(QColor(0x9a, 0xa7, 0xb5), 2));
  for (int y : {8, 13, 18}) p.drawLine(9, y, 21, y);
  p.setPen(QPen(QColor(0x1f, 0x8a, 0x3b), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(14, 23), QPointF(19, 28), QPointF(29, 15)}));
  return QIcon(pixmap);
}

}  // namespace

// The geometry is fixed in pixels inside SaveGroup. The first setEnabled copies the current state,
// because the filter only sees later EnabledChange events.
ProofButton::ProofButton(MainWindow& window, Dialogs& dialogs)
    : QToolButton(&window.SaveGroup), window_(window), dialogs_(dialogs) {
  setObjectName(QStringLiteral("ProofButton"));
  setGeometry(101, 22, 20, 25);
  setIcon(ProofIcon());
  setIconSize(QSize(16, 16));
  setText(QStringLiteral("Сверка"));
  setToolTip(
      QStringLiteral("Лист сверки: по странице на ученика со всем, что напечатают "
                     "бланки, для подписи выпускника"));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setEnabled(window.SaveButton.isEnabled());
  window.SaveButton.installEventFilter(this);
  connect(this, &QToolButton::clicked, this, [this] { WriteProof(); });
}

// Only EnabledChange on SaveButton is acted on. The base result is returned, so no event of
// SaveButton is swallowed here.
bool ProofButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_.SaveButton && event->type() == QEvent::EnabledChange)
    setEnabled(window_.SaveButton.isEnabled());
  return QToolButton::eventFilter(watched, event);
}

std::optional<std::filesystem::path> ProofButton::WriteProof() {
  const AppState& state = window_.state();
  // An empty book_name means no workbook is loaded, so nothing is asked or written.
  if (state.book_name.empty()) return std::nullopt;
  const auto folder =
      dialogs_.SelectFolder(&window_, QStringLiteral("Выберите папку для листа сверки"));
  if (!folder) return std::nullopt;
  // An index outside 0..kManufacturers-1 (for example -1 with nothing chosen) gives no
  // manufacturer rather than a bad one.
  const int index = window_.ManufacturerList.currentIndex();
  const std::optional<int> maker =
      index >= 0 && index < kManufacturers ? std::optional<int>(index) : std::nullopt;
  try {
    const std::vector<Finding> findings = WriteProofSheet(state, maker, *folder);
    // ProofFile gives the path the sheet was written to for the same state and folder, so it can
    // be shown in the status bar.
    const std::filesystem::path file = ProofFile(state, *folder);
    window_.StatusBar.showMessage(
        QStringLiteral("Лист сверки записан: «%1». %2")
            .arg(FromPath(file), QString::fromStdString(FindingsSummary(findings))),
        30000);
    return file;
  } catch (const std::exception& e) {
    dialogs_.ShowError(&window_, QString::fromUtf8(e.what()));
    return std::nullopt;
  }
}

}  // namespace certfill
