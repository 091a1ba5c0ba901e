// Printing written PDF files at actual size: one PDF point is 1/72 inch on the sheet, never
// scaled to fit, so that every value lands in its box of the blank. The print dialog chooses the
// printer, copies, pages and order; the PDF file itself then goes to the print system (lp) as
// the job, the same job `certfill print` makes, so it is small, vector and exact.
#pragma once

#include <QPdfDocument>
#include <QPrinter>
#include <QProcess>
#include <QRectF>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/print_job.h"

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

// What the print dialog chose for `file`: printer, copies, page range (a page is a pupil) and
// order.
PrintJob JobFor(const QPrinter& printer, const std::filesystem::path& file);

// True when the print system knows at least one printer.
bool AnyPrinter();

// What to do when no printer is set up, in Russian.
QString NoPrinterMessage();

// Starts lp for `job` in the background, with the signals this program blocks for itself
// unblocked. `done` runs on the calling thread when lp ends: an empty error, or why the job was
// not taken; and the job's id that lp gave. Destroying the process stops lp.
std::unique_ptr<QProcess> StartLp(
    const PrintJob& job, std::function<void(const QString& error, const QString& said)> done);

}  // namespace certfill
