#include "app/gui/printing.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocumentRenderOptions>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace certfill {

namespace {

constexpr int kBandRows = 512;  // rendered at a time

}  // namespace

void PrepareActualSize(QPrinter& printer, QPdfDocument& doc) {
  const QSizeF size = doc.pageCount() > 0 ? doc.pagePointSize(0) : QSizeF(842, 595);
  const bool landscape = size.width() > size.height();
  const QSizeF portrait = landscape ? size.transposed() : size;
  const QPageSize page(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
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
  const QSize size(static_cast<int>(std::ceil(points.width() * kScale)),
                   static_cast<int>(std::ceil(points.height() * kScale)));
  const QImage image = doc.render(page, size).convertToFormat(QImage::Format_RGB32);
  int left = size.width(), top = size.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(line[x]) > 240) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return QRectF(left / kScale, top / kScale, (right - left + 1) / kScale,
                (bottom - top + 1) / kScale);
}

std::vector<int> CutPages(QPdfDocument& doc, const QRectF& printable) {
  std::vector<int> cut;
  for (int page = 0; page < doc.pageCount(); ++page) {
    const QRectF content = ContentBounds(doc, page);
    if (!content.isEmpty() && !printable.contains(content)) cut.push_back(page);
  }
  return cut;
}

QRectF PrintableArea(const QPrinter& printer) {
  const QPageLayout layout = printer.pageLayout();
  const QRectF sheet(QPointF(0, 0), layout.fullRectPoints().size());
  return sheet.marginsRemoved(layout.minimumMargins());
}

QString CutWarning(const std::vector<int>& cut) {
  if (cut.empty()) return {};
  QString pages;
  for (size_t i = 0; i < cut.size() && i < 10; ++i)
    pages += (i ? QStringLiteral(", ") : QString()) + QString::number(cut[i] + 1);
  if (cut.size() > 10) pages += QStringLiteral(" и ещё %1").arg(cut.size() - 10);
  return QStringLiteral(
             "Принтер не печатает у самого края листа, а на страницах %1 надписи заходят за "
             "границу печати: часть их не будет напечатана. Поправьте сдвиг страницы на листе 3 "
             "книги или выберите другой принтер.")
      .arg(pages);
}

int PrintDocument(QPrinter& printer, QPdfDocument& doc) {
  if (doc.pageCount() <= 0) throw std::runtime_error("В файле нет страниц для печати");
  int first = 0, last = doc.pageCount() - 1;
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    first = std::clamp(printer.fromPage() - 1, 0, last);
    last = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : last, first, last);
  }
  const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer))
    throw std::runtime_error("Не удалось начать печать на принтере «" +
                             printer.printerName().toStdString() + "»");
  // Device pixels per point: the printer's resolution at scale 1.
  const double dots = printer.resolution() / 72.0;
  int printed = 0;
  for (int copy = 0; copy < copies; ++copy) {
    for (int page = first; page <= last; ++page) {
      if (printed > 0) printer.newPage();
      const QSizeF points = doc.pagePointSize(page);
      const QSize full(static_cast<int>(std::lround(points.width() * dots)),
                       static_cast<int>(std::lround(points.height() * dots)));
      for (int y = 0; y < full.height(); y += kBandRows) {
        const int rows = std::min(kBandRows, full.height() - y);
        QPdfDocumentRenderOptions options;
        options.setScaledSize(full);
        options.setScaledClipRect(QRect(0, y, full.width(), rows));
        const QImage band = doc.render(page, QSize(full.width(), rows), options);
        painter.drawImage(QPoint(0, y), band);
      }
      ++printed;
    }
  }
  painter.end();
  return printed;
}

}  // namespace certfill
