/*
 * Shows the PDF files a save wrote, one tab per file and one page at a time. Open loads every file
 * into documents_ and fills problems_, pages_, pupils_ and frames_ with one entry per file in tab
 * order, so a tab index addresses all of them. ShowFile swaps between the view and the problem
 * label, ShowPage clamps and remembers the page, and Update rewrites the label and buttons after
 * every move. FrameLayer sits over the view's viewport and paints frames_ where PageRectInView
 * says the page is, mirroring how QPdfView places a single page.
 */
#include "app/gui/preview_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfPageNavigator>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include "app/gui/dialogs.h"
#include "app/gui/icons.h"
#include "app/pages/calibration.h"
#include "app/pages/pdf_certificate_document.h"

namespace certfill {

namespace {

// Errors with no wording of their own, None included, fall through to the generic reason after the
// switch.
QString Reason(QPdfDocument::Error error) {
  switch (error) {
    case QPdfDocument::Error::FileNotFound:
      return QStringLiteral("файла нет");
    case QPdfDocument::Error::InvalidFileFormat:
      return QStringLiteral("файл повреждён или это не PDF");
    case QPdfDocument::Error::IncorrectPassword:
    case QPdfDocument::Error::UnsupportedSecurityScheme:
      return QStringLiteral("файл защищён");
    case QPdfDocument::Error::DataNotYetAvailable:
    case QPdfDocument::Error::Unknown:
    case QPdfDocument::Error::None:
      break;
  }
  return QStringLiteral("неизвестная ошибка");
}

// Zoom choices: a mode, or a fixed factor for Custom.
struct ZoomChoice {
  const char* text;
  QPdfView::ZoomMode mode;
  qreal factor;
};
// The constructor adds these to the combo box in this order, so ZoomChanged uses the combo index
// directly as an index here; the first entry matches the FitInView mode the view starts in.
constexpr ZoomChoice kZooms[] = {
    {"Страница целиком", QPdfView::ZoomMode::FitInView, 1},
    {"По ширине", QPdfView::ZoomMode::FitToWidth, 1},
    {"100 %", QPdfView::ZoomMode::Custom, 1},
    {"150 %", QPdfView::ZoomMode::Custom, 1.5},
    {"200 %", QPdfView::ZoomMode::Custom, 2},
};

// An inch is 254 tenths of a millimetre and 72 points: a frame 100 units (10 mm) wide becomes
// about 28.3 points.
constexpr qreal kPointsPerUnit = 72.0 / 254.0;  // drawing units are tenths of a millimetre

// The frames of each file's layout page, in page points; none for a file without one or when
// the page shift is no whole number (the save would not have written such files anyway).
std::vector<std::vector<QRectF>> FramesOf(const std::vector<PreviewFile>& files,
                                          const AppState* state) {
  // One entry per file, so frames_ lines up with the tabs even where a file gets no frames.
  std::vector<std::vector<QRectF>> frames(files.size());
  if (!state) return frames;
  try {
    PdfCertificateDocument measure;
    PageSurface& page = measure.AddPage();
    for (size_t i = 0; i < files.size(); ++i) {
      // Only layouts 0 to 2 have frames; -1 or any other value leaves the file's list empty.
      if (files[i].layout < 0 || files[i].layout > 2) continue;
      for (const CalibrationFrame& f : CalibrationFrames(*state, files[i].layout, page))
        frames[i].push_back(QRectF(f.rect.Left * kPointsPerUnit, f.rect.Top * kPointsPerUnit,
                                   (f.rect.Right - f.rect.Left) * kPointsPerUnit,
                                   (f.rect.Bottom - f.rect.Top) * kPointsPerUnit));
    }
  } catch (const std::exception&) {
    // Any failure drops the frames of every file, so no file is left with a partial set.
    return std::vector<std::vector<QRectF>>(files.size());
  }
  return frames;
}

}  // namespace

// Paints the frames over View's viewport, multiplied into the page so that its text stays black
// and the frames look drawn under it.
class PreviewWindow::FrameLayer : public QWidget {
 public:
  FrameLayer(PreviewWindow& window, QWidget* viewport) : QWidget(viewport), window_(window) {
    // Mouse events pass through to the viewport below, so the page can still be scrolled and
    // clicked with the layer on top.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Starts at the viewport's size; eventFilter keeps it matched on every resize after this.
    setGeometry(viewport->rect());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const std::vector<QRectF> frames = window_.FrameRects();
    if (frames.empty()) return;
    const QRectF page = window_.PageRectInView();
    const QSizeF points = window_.View.document()->pagePointSize(window_.CurrentPage());
    // Nothing is drawn while the page has no place or no size, which also avoids dividing by a
    // zero width.
    if (page.isEmpty() || points.isEmpty()) return;
    // Pixels per point on each axis: a page 842 points wide shown 421 pixels wide gives sx 0.5, so
    // a frame at 100 points lands 50 pixels right of the page's left edge.
    const qreal sx = page.width() / points.width(), sy = page.height() / points.height();
    QPainter painter(this);
    painter.setClipRect(page);  // a box running off the sheet stops at its edge
    // Multiply leaves black text black and turns white paper into the tint, so the frames read as
    // lying under the text.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.setPen(QPen(QColor(0x1F, 0x6F, 0xD0), 1));
    painter.setBrush(QColor(0xCF, 0xE4, 0xFF));
    for (const QRectF& f : frames)
      painter.drawRect(QRectF(page.left() + f.left() * sx, page.top() + f.top() * sy,
                              f.width() * sx, f.height() * sy));
  }

 private:
  PreviewWindow& window_;
};

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PreviewWindow"));
  setWindowFlags(Qt::Window);
  setWindowIcon(PreviewIcon());
  resize(960, 720);

  Files.setObjectName(QStringLiteral("Files"));
  Files.setExpanding(false);
  Files.setDrawBase(false);
  for (const ZoomChoice& z : kZooms) Zoom.addItem(QString::fromUtf8(z.text));
  Zoom.setToolTip(QStringLiteral("Масштаб"));
  top_layout_.setContentsMargins(0, 0, 0, 0);
  Frames.setText(QStringLiteral("Рамки полей"));
  Frames.setToolTip(
      QStringLiteral("Показать под текстом рамки надписей выбранного изготовителя бланков — с "
                     "учётом сдвигов и поправок книги, как на страницах калибровки"));
  // Stays off until Open finds a file with at least one frame.
  Frames.setEnabled(false);
  top_layout_.addWidget(&Files, 1);
  top_layout_.addWidget(&Frames);
  top_layout_.addWidget(&Zoom);

  View.setObjectName(QStringLiteral("View"));
  View.setPageMode(QPdfView::PageMode::SinglePage);
  View.setZoomMode(QPdfView::ZoomMode::FitInView);
  // «Страница целиком» fits the page into the viewport less the side margins and the page
  // spacing only: margins above and below would push the page's foot out of sight.
  View.setDocumentMargins(QMargins(6, 0, 6, 0));
  Problem.setAlignment(Qt::AlignCenter);
  Problem.setWordWrap(true);
  Problem.hide();

  First.setText(QStringLiteral("« Первая"));
  Previous.setText(QStringLiteral("‹ Предыдущая"));
  Next.setText(QStringLiteral("Следующая ›"));
  Last.setText(QStringLiteral("Последняя »"));
  First.setToolTip(QStringLiteral("Первая страница (Ctrl+Home)"));
  Previous.setToolTip(QStringLiteral("Предыдущая страница (Page Up)"));
  Next.setToolTip(QStringLiteral("Следующая страница (Page Down)"));
  Last.setToolTip(QStringLiteral("Последняя страница (Ctrl+End)"));
  PageLabel.setAlignment(Qt::AlignCenter);
  PageLabel.setMinimumWidth(360);
  bottom_layout_.setContentsMargins(0, 0, 0, 0);
  bottom_layout_.addStretch(1);
  for (QWidget* w : {static_cast<QWidget*>(&First), static_cast<QWidget*>(&Previous),
                     static_cast<QWidget*>(&PageLabel), static_cast<QWidget*>(&Next),
                     static_cast<QWidget*>(&Last)})
    bottom_layout_.addWidget(w);
  bottom_layout_.addStretch(1);

  layout_.addWidget(&top_);
  layout_.addWidget(&View, 1);
  layout_.addWidget(&Problem, 1);
  layout_.addWidget(&bottom_);

  connect(&Files, &QTabBar::currentChanged, this, &PreviewWindow::ShowFile);
  connect(&Zoom, &QComboBox::currentIndexChanged, this, &PreviewWindow::ZoomChanged);
  connect(&First, &QPushButton::clicked, this, [this] { ShowPage(0); });
  connect(&Previous, &QPushButton::clicked, this, [this] { ShowPage(CurrentPage() - 1); });
  connect(&Next, &QPushButton::clicked, this, [this] { ShowPage(CurrentPage() + 1); });
  connect(&Last, &QPushButton::clicked, this, [this] { ShowPage(PageCount() - 1); });
  // The keys click the buttons instead of calling ShowPage, so a button disabled at the first or
  // last page also silences its key, as a disabled button ignores click.
  connect(&next_key_, &QShortcut::activated, &Next, &QPushButton::click);
  connect(&previous_key_, &QShortcut::activated, &Previous, &QPushButton::click);
  connect(&first_key_, &QShortcut::activated, &First, &QPushButton::click);
  connect(&last_key_, &QShortcut::activated, &Last, &QPushButton::click);
  // Keeps the label, buttons and frames right whenever the view's page changes, whatever changed
  // it.
  connect(View.pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this] { Update(); });
  // Made after View so the viewport exists to parent it; the filter installed next keeps it sized
  // to the viewport.
  frame_layer_ = std::make_unique<FrameLayer>(*this, View.viewport());
  View.viewport()->installEventFilter(this);
  connect(&Frames, &QCheckBox::toggled, frame_layer_.get(), qOverload<>(&QWidget::update));
}

// Only resizes the frame layer; the event still goes on to the base class so the viewport handles
// it as usual.
bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
  if (frame_layer_ && watched == View.viewport() && event->type() == QEvent::Resize)
    frame_layer_->setGeometry(View.viewport()->rect());
  return QWidget::eventFilter(watched, event);
}

// Returns a copy of the current file's frames, or nothing while the box is off, no tab is current,
// or the file did not open.
std::vector<QRectF> PreviewWindow::FrameRects() const {
  const int file = CurrentFile();
  if (!Frames.isChecked() || file < 0 || file >= static_cast<int>(frames_.size()) ||
      PageCount() == 0)
    return {};
  return frames_[static_cast<size_t>(file)];
}

// The page's place as QPdfView lays out a single page: its size in points at the screen's
// resolution, zoomed or fitted into the viewport less the document margins, centred across and
// below the top margin, moved by the scroll bars.
QRectF PreviewWindow::PageRectInView() const {
  if (PageCount() == 0 || !View.document()) return {};
  const QMargins margins = View.documentMargins();
  const QSize viewport = View.viewport()->size();
  // Pixels per point at the screen's logical resolution: at 96 dpi that is 1.33, so a page of 842
  // × 595 points becomes 1123 × 793 pixels before any zoom.
  const qreal resolution = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
  QSize size = (View.document()->pagePointSize(CurrentPage()) * resolution).toSize();
  switch (View.zoomMode()) {
    case QPdfView::ZoomMode::Custom:
      size =
          (View.document()->pagePointSize(CurrentPage()) * resolution * View.zoomFactor()).toSize();
      break;
    case QPdfView::ZoomMode::FitToWidth:
      // Scales both sides by the usable width over the page width, so the page fills the space
      // between the side margins.
      size *= qreal(viewport.width() - margins.left() - margins.right()) / size.width();
      break;
    case QPdfView::ZoomMode::FitInView:
      // Fits within the viewport less the side margins across and the page spacing down, keeping
      // the page's proportions.
      size = size.scaled(viewport - QSize(margins.left() + margins.right(), View.pageSpacing()),
                         Qt::KeepAspectRatio);
      break;
  }
  const int width = size.width() + margins.left() + margins.right();
  // Centred when page and margins are narrower than the viewport; when wider this yields half of
  // the two side margins, the left one when they are equal, before scrolling.
  const int x = (std::max(width, viewport.width()) - size.width()) / 2;
  return QRectF(x - View.horizontalScrollBar()->value(),
                margins.top() - View.verticalScrollBar()->value(), size.width(), size.height());
}

PreviewWindow::~PreviewWindow() {
  // documents_ is destroyed before View, members going in reverse order, so the view is detached
  // first and never holds a deleted document.
  View.setDocument(nullptr);
}

void PreviewWindow::Open(const QString& name, const std::vector<PreviewFile>& files,
                         const AppState* state) {
  // Frames are worked out before the tabs change, and the checkbox is enabled only if some file
  // has any.
  frames_ = FramesOf(files, state);
  Frames.setEnabled(std::any_of(frames_.begin(), frames_.end(),
                                [](const std::vector<QRectF>& f) { return !f.empty(); }));
  // The view lets go of the old document before documents_ frees it below.
  View.setDocument(nullptr);
  // Silences currentChanged while tabs are removed and added, so ShowFile never runs against
  // half-filled vectors; the blocker lasts to the end of Open.
  QSignalBlocker block(Files);
  while (Files.count() > 0) Files.removeTab(0);
  documents_.clear();
  problems_.clear();
  pages_.assign(files.size(), 0);
  pupils_.clear();
  for (const PreviewFile& file : files) pupils_.push_back(file.pupils);
  setWindowTitle(QStringLiteral("Просмотр бланков — ") + name);
  for (const PreviewFile& file : files) {
    auto document = std::make_unique<QPdfDocument>();
    QString path = FromPath(file.path);
    QPdfDocument::Error error = document->load(path);
    // An empty text marks a file that opened; a document that failed is still stored, so every
    // per-file vector stays aligned with the tabs.
    problems_.push_back(
        error == QPdfDocument::Error::None
            ? QString()
            : QStringLiteral("Не удалось открыть файл\n%1\n(%2)").arg(path, Reason(error)));
    documents_.push_back(std::move(document));
    int tab = Files.addTab(file.title);
    Files.setTabToolTip(tab, path);
  }
  // Signals are still blocked here, so ShowFile is called directly; with no files it returns at
  // once.
  Files.setCurrentIndex(0);
  ShowFile(0);
}

int PreviewWindow::CurrentPage() const {
  return View.pageNavigator()->currentPage();
}

int PreviewWindow::PageCount() const {
  int file = CurrentFile();
  // A file that failed to open counts as having no pages, which turns off navigation and frames
  // for it.
  if (file < 0 || file >= FileCount() || !problems_[static_cast<size_t>(file)].isEmpty()) return 0;
  return documents_[static_cast<size_t>(file)]->pageCount();
}

void PreviewWindow::ShowFile(int file) {
  if (file < 0 || file >= FileCount()) return;
  if (Files.currentIndex() != file) {
    Files.setCurrentIndex(file);  // comes back here through currentChanged
    return;
  }
  // Either the problem text or the view is shown, never both; the view holds the document only
  // when it opened.
  const QString& problem = problems_[static_cast<size_t>(file)];
  Problem.setText(problem);
  Problem.setVisible(!problem.isEmpty());
  View.setVisible(problem.isEmpty());
  View.setDocument(problem.isEmpty() ? documents_[static_cast<size_t>(file)].get() : nullptr);
  // Goes back to the page last shown in this file, so switching tabs keeps each file's place.
  if (problem.isEmpty()) ShowPage(pages_[static_cast<size_t>(file)]);
  Update();
}

void PreviewWindow::ShowPage(int page) {
  int count = PageCount();
  if (count == 0) return;
  // Requests past the ends land on them: with 5 pages, 7 becomes 4 and -1 becomes 0.
  page = std::clamp(page, 0, count - 1);
  pages_[static_cast<size_t>(CurrentFile())] = page;
  // Jumps with the current zoom factor so the page keeps its scale.
  View.pageNavigator()->jump(page, QPointF(), View.zoomFactor());
  Update();
}

void PreviewWindow::Update() {
  int count = PageCount();
  int page = CurrentPage();
  // Pages count from 1 for the reader: index 2 of 5 pages reads «Страница 3 из 5».
  QString text = count == 0 ? QStringLiteral("Нет страниц")
                            : QStringLiteral("Страница %1 из %2").arg(page + 1).arg(count);
  const int file = CurrentFile();
  // The pupil's name is added only when the file's list reaches this page; a shorter or empty list
  // leaves the label bare.
  if (count > 0 && file >= 0 && file < static_cast<int>(pupils_.size()) && page >= 0 &&
      page < static_cast<int>(pupils_[static_cast<size_t>(file)].size()))
    text += QStringLiteral(" — ") + pupils_[static_cast<size_t>(file)][static_cast<size_t>(page)];
  PageLabel.setText(text);
  First.setEnabled(count > 0 && page > 0);
  Previous.setEnabled(count > 0 && page > 0);
  Next.setEnabled(count > 0 && page < count - 1);
  Last.setEnabled(count > 0 && page < count - 1);
  // Repaints the frames, since the page's size and place may have changed.
  if (frame_layer_) frame_layer_->update();
}

void PreviewWindow::ZoomChanged(int index) {
  // Indexes outside the table, such as -1 while the combo is empty, are ignored.
  if (index < 0 || index >= static_cast<int>(std::size(kZooms))) return;
  const ZoomChoice& z = kZooms[index];
  View.setZoomMode(z.mode);
  // The fixed factor applies only to Custom; the fit modes work out their own scale from the
  // viewport.
  if (z.mode == QPdfView::ZoomMode::Custom) View.setZoomFactor(z.factor);
  if (frame_layer_) frame_layer_->update();
}

}  // namespace certfill
