// Printing written PDF files at actual size: one PDF point is 1/72 inch on the sheet, never
// scaled to fit, so that every value lands in its box of the blank. Each page is rendered with
// QtPdf at the printer's resolution (in bands, so that a 1200 dpi printer needs no giant image)
// and drawn from the sheet's corner.
#pragma once

#include <QPdfDocument>
#include <QPrinter>
#include <QRectF>
#include <QString>
#include <vector>

namespace certfill {

// The printer takes the page size of the document's first page, landscape when it is wider than
// high, full page (origin at the sheet's corner) and no margins of ours.
void PrepareActualSize(QPrinter& printer, QPdfDocument& doc);

// What the page draws (everything not white), in points from the page's top left corner; an
// empty rectangle for a blank page.
QRectF ContentBounds(QPdfDocument& doc, int page);

// The pages (from 0) whose content reaches outside `printable` (points from the sheet's corner).
std::vector<int> CutPages(QPdfDocument& doc, const QRectF& printable);

// The printer's printable area in points from the sheet's corner: the sheet less the printer's
// minimum margins.
QRectF PrintableArea(const QPrinter& printer);

// A Russian warning naming the pages `cut` (from 0) that the printable area cuts; empty when none.
QString CutWarning(const std::vector<int>& cut);

// Prints the pages the printer asks for (its page range, or all), each copy as the printer asks
// when the printer cannot make copies itself. Returns the pages printed. Throws std::runtime_error
// with a Russian message when printing cannot start.
int PrintDocument(QPrinter& printer, QPdfDocument& doc);

}  // namespace certfill
