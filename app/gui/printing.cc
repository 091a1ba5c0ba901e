/*
 * Sends PDF files to a printer through the CUPS lp command and checks beforehand what the printer
 * can reach. PrepareActualSize gives the printer the document's own page size with no margins,
 * PrintableArea reads the reachable part of the printer's sheet, and CutPages compares it with
 * each page's inked area from ContentBounds; CutWarning words the result for the clerk. JobFor
 * turns the print dialog's choices into a PrintJob, AnyPrinter asks lpstat for destinations, and
 * StartLp runs lp in the background and reports through its callback.
 */
#include "app/gui/printing.h"

#include <QImage>
#include <QPageLayout>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <csignal>

namespace certfill {

void PrepareActualSize(QPrinter& printer, QPdfDocument& doc) {
  // A document without pages falls back to 842 by 595 points, which counts as landscape below.
  const QSizeF size = doc.pageCount() > 0 ? doc.pagePointSize(0) : QSizeF(842, 595);
  const bool landscape = size.width() > size.height();
  const QSizeF portrait = landscape ? size.transposed() : size;
  // The size is given upright and the orientation set apart; FuzzyMatch lets a size close to a
  // standard one take that standard size.
  const QPageSize page(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
  // Full page: PDF points map onto the sheet from its corner with no margin added.
  printer.setFullPage(true);
  printer.setPageLayout(QPageLayout(page,
                                    landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                    QMarginsF(), QPageLayout::Point));
  printer.setDocName(doc.metaData(QPdfDocument::MetaDataField::Title).toString());
}

QRectF ContentBounds(QPdfDocument& doc, int page) {
  // Two pixels a point: a box's line of 0.5 pt still darkens a pixel.
  constexpr double kScale = 2;
  const QSizeF points = doc.pagePointSize(page);
  // At two pixels a point, a page of 595 × 842 points renders as 1190 × 1684 pixels.
  const QSize size(static_cast<int>(std::ceil(points.width() * kScale)),
                   static_cast<int>(std::ceil(points.height() * kScale)));
  const QImage image = doc.render(page, size).convertToFormat(QImage::Format_RGB32);
  int left = size.width(), top = size.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Near-white pixels, grey above 240, count as blank; only darker ones widen the bounds.
      if (qGray(line[x]) > 240) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // A wholly blank page has no bounds, which CutPages treats as nothing to cut.
  if (right < 0) return {};
  // Back to points: a first dark pixel at x 20 starts the content at 10 points.
  return QRectF(left / kScale, top / kScale, (right - left + 1) / kScale,
                (bottom - top + 1) / kScale);
}

std::vector<int> CutPages(QPdfDocument& doc, const QRectF& printable) {
  std::vector<int> cut;
  for (int page = 0; page < doc.pageCount(); ++page) {
    const QRectF content = ContentBounds(doc, page);
    // A page is listed, counted from 0, only when it has content and some of it reaches outside
    // the printable area.
    if (!content.isEmpty() && !printable.contains(content)) cut.push_back(page);
  }
  return cut;
}

QRectF PrintableArea(const QPrinter& printer) {
  const QPageLayout layout = printer.pageLayout();
  const QRectF sheet(QPointF(0, 0), layout.fullRectPoints().size());
  // The sheet in points from its corner less the printer's minimum margins, the same coordinates
  // ContentBounds measures in when the page is printed full size.
  return sheet.marginsRemoved(layout.minimumMargins());
}

QString CutWarning(const std::vector<int>& cut) {
  if (cut.empty()) return {};
  QString pages;
  // At most ten pages are named, counted from 1; with 12 cut pages the last two become «и ещё 2».
  for (size_t i = 0; i < cut.size() && i < 10; ++i)
    pages += (i ? QStringLiteral(", ") : QString()) + QString::number(cut[i] + 1);
  if (cut.size() > 10) pages += QStringLiteral(" и ещё %1").arg(cut.size() - 10);
  return QStringLiteral(
             "Принтер не печатает у самого края листа, а на страницах %1 надписи заходят за "
             "границу печати: часть их не будет напечатана. Поправьте сдвиг страницы на листе 3 "
             "книги или выберите другой принтер.")
      .arg(pages);
}

PrintJob JobFor(const QPrinter& printer, const std::filesystem::path& file) {
  PrintJob job;
  job.files = {file.string()};
  job.printer = printer.printerName().toStdString();
  // At least one copy, whatever the printer reports.
  job.copies = std::max(1, printer.copyCount());
  // A range is passed only when the dialog chose one: 3 to 5 gives "3-5", and 3 to 3 gives "3".
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    job.pages = std::to_string(printer.fromPage());
    if (printer.toPage() > printer.fromPage()) job.pages += "-" + std::to_string(printer.toPage());
  }
  job.reverse = printer.pageOrder() == QPrinter::LastPageFirst;
  job.title = file.filename().string();
  return job;
}

namespace {

// The program blocks the interrupting signals for its own handling; its children get them.
void UnblockSignals(QProcess& process) {
  // The modifier runs in the child before the command starts and replaces its signal mask with an
  // empty one.
  process.setChildProcessModifier([] {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
  });
}

}  // namespace

bool AnyPrinter() {
  // Asked anew each time (Qt keeps the list it saw first): a printer added meanwhile counts.
  QProcess lpstat;
  UnblockSignals(lpstat);
  lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-e")});
  // A printer counts only if lpstat finishes within ten seconds, exits with 0 and lists something.
  return lpstat.waitForFinished(10000) && lpstat.exitCode() == 0 &&
         !lpstat.readAllStandardOutput().trimmed().isEmpty();
}

QString NoPrinterMessage() {
  return QStringLiteral(
      "В системе нет ни одного принтера. Подключите принтер и добавьте его в настройках системы "
      "(раздел «Принтеры»). Если служба печати не установлена, установите пакет cups "
      "(sudo apt install cups) и добавьте принтер на странице http://localhost:631 или в "
      "настройках системы. Затем нажмите «Печать» снова.");
}

std::unique_ptr<QProcess> StartLp(
    const PrintJob& job, std::function<void(const QString& error, const QString& said)> done) {
  auto lp = std::make_unique<QProcess>();
  QStringList args;
  for (const std::string& arg : LpArguments(job)) args << QString::fromStdString(arg);
  UnblockSignals(*lp);
  QProcess* process = lp.get();
  const QString printer = QString::fromStdString(job.printer);
  // Only a failed start is reported here; other errors end in finished, which reports them. Both
  // connections are queued and use the process as context, so they go when it is destroyed.
  QObject::connect(
      process, &QProcess::errorOccurred, process,
      [done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        done(QStringLiteral("Не найдена команда lp: нужна служба печати CUPS "
                            "(пакет cups-client)."),
             QString());
      },
      Qt::QueuedConnection);
  QObject::connect(
      process, &QProcess::finished, process,
      [process, done, printer](int status, QProcess::ExitStatus how) {
        // "request id is Кабинет-12 (1 file(s))": the job's id is what the clerk may need.
        const QString said = QRegularExpression(QStringLiteral("\\S+-\\d+"))
                                 .match(QString::fromLocal8Bit(process->readAllStandardOutput()))
                                 .captured();
        const QString why = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
        // Success needs a normal exit with status 0; anything else names the printer and adds lp's
        // error text, or just a full stop when lp wrote none.
        if (how == QProcess::NormalExit && status == 0) {
          done(QString(), said);
          return;
        }
        done(QStringLiteral("Служба печати не приняла задание для принтера «%1»%2")
                 .arg(printer, why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why),
             said);
      },
      Qt::QueuedConnection);
  lp->start(QStringLiteral("lp"), args);
  return lp;
}

}  // namespace certfill
