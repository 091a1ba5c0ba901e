#include "app/gui/main_window.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPdfDocument>
#include <QPrinter>
#include <QWheelEvent>
#include <algorithm>
#include <exception>
#include <utility>

#include "app/gui/help_window.h"
#include "app/gui/icons.h"
#include "app/gui/preview_window.h"
#include "app/gui/printing.h"
#include "app/gui/window_style.h"
#include "app/pages/manufacturers.h"
#include "app/pages/pupil_choice.h"
#include "app/save.h"
#include "app/workbook/cells.h"
#include "app/workbook/workbook_import.h"

namespace certfill {

namespace {

const QString kCaption = QStringLiteral("Dizezurizede dovodu vevevuzode zerizedire v IZ aruri");
const QString kTextLoad = QStringLiteral("Загрузите файл с данными учащихся");
const QString kTextLoadFailed = QStringLiteral("Ошибка загрузки данных");
const QString kTextChoose = QStringLiteral("Выберите производителя блаков аттестатов");  // sic
const QString kTextFolder = QStringLiteral("Выберите папку для сохранения заполненных бланков");
const QString kTextSaved = QStringLiteral("Бланки аттестатов заполнены и сохранены!");

// The save runs synchronously (as the whole workflow does); the clerk sees that it works.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

QString What(const std::exception& e) {
  return QString::fromUtf8(e.what());
}

// Settings keys.
const QString kKeyWorkbookFolder = QStringLiteral("workbookFolder");
const QString kKeyOutputFolder = QStringLiteral("outputFolder");
const QString kKeyManufacturer = QStringLiteral("manufacturer");

// The one local file a drag carries, if it carries exactly one.
std::optional<std::filesystem::path> DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl url = data->urls().front();
  if (!url.isLocalFile()) return std::nullopt;
  return ToPath(url.toLocalFile());
}

const char* const kFileTitles[] = {"Титульный лист", "Бланк, страница 1", "Бланк, страница 2"};

}  // namespace

QColor ManufacturerStepColor() {
  return QColor(166, 202, 240);
}
QColor SavingStepColor() {
  return QColor(192, 220, 192);
}
QColor FinishedTextColor() {
  return QColor(0, 128, 0);
}

MainWindow::MainWindow(Dialogs& dialogs, SaveStep save, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      save_(std::move(save)),
      state_(std::make_unique<AppState>()) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(kCaption);
  MakeFixedWindow(*this, 497, 152);
  setFont(WindowFont(11));
  SetBackground(*this, SystemColor(QPalette::Button));

  PlaceControls();
  BuildLoadGroup();
  BuildManufacturerGroup();
  BuildSaveGroup();
  BuildGuidance();
  BuildButtons();
  BuildStatusBar();
  ConnectHandlers();

  StartAtFirstStep();
}

void MainWindow::PlaceControls() {
  struct Placed {
    QWidget& widget;
    const char* name;
    QRect place;
  };
  for (const Placed& p : {
           Placed{LoadGroup, "LoadGroup", {8, 8, 121, 65}},
           Placed{OpenButton, "OpenButton", {24, 22, 75, 25}},
           Placed{ManufacturerGroup, "ManufacturerGroup", {135, 8, 225, 65}},
           Placed{ManufacturerList, "ManufacturerList", {16, 24, 193, 21}},
           Placed{SaveGroup, "SaveGroup", {366, 8, 123, 65}},
           Placed{SaveButton, "SaveButton", {24, 22, 75, 25}},
           Placed{ImportProgress, "ImportProgress", {8, 79, 481, 17}},
           Placed{PupilsButton, "PupilsButton", {368, 102, 25, 25}},
           Placed{PrintButton, "PrintButton", {400, 102, 25, 25}},
           Placed{HelpButton, "HelpButton", {432, 102, 25, 25}},
           Placed{PreviewButton, "PreviewButton", {464, 102, 25, 25}},
           Placed{StatusBar, "StatusBar", {0, 152 - 19, 497, 19}},
       }) {
    p.widget.setObjectName(QString::fromLatin1(p.name));
    p.widget.setGeometry(p.place);
  }
}

void MainWindow::BuildLoadGroup() {
  LoadGroup.setTitle(QStringLiteral("Загрузите данные"));
  OpenButton.setText(QStringLiteral("Открыть"));
  OpenButton.setToolTip(QStringLiteral("Загрузить данные"));
  OpenButton.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
}

void MainWindow::BuildManufacturerGroup() {
  ManufacturerGroup.setTitle(QStringLiteral("Выберите производителя бланков"));
  ManufacturerGroup.setEnabled(false);
  SetBackground(ManufacturerGroup, SystemColor(QPalette::Button));
  // A list that accepts only its twelve entries (not editable).
  ManufacturerList.setEditable(false);
  ManufacturerList.setToolTip(QStringLiteral("Выбрать производителя бланков"));
  ManufacturerList.setEnabled(false);
  // The wheel passing over the list never changes the manufacturer (see eventFilter).
  ManufacturerList.setFocusPolicy(Qt::StrongFocus);
  ManufacturerList.installEventFilter(this);
}

void MainWindow::BuildSaveGroup() {
  SaveGroup.setTitle(QStringLiteral("Сохраните бланки"));
  SaveGroup.setEnabled(false);
  SetBackground(SaveGroup, SystemColor(QPalette::Button));
  SaveButton.setText(QStringLiteral("Сохранить"));
  SaveButton.setToolTip(QStringLiteral("Сохранить заполненные бланки"));
  SaveButton.setEnabled(false);
  SaveButton.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
}

void MainWindow::BuildGuidance() {
  // The maximum is the real number of cells an import reads.
  ImportProgress.setRange(0, kImportCells);
  ImportProgress.setValue(0);
  ImportProgress.setTextVisible(false);

  GuidanceLine.setObjectName(QStringLiteral("GuidanceLine"));
  GuidanceLine.move(8, 102);
  GuidanceLine.setFont(WindowFont(16));
  SetTextColor(GuidanceLine, QColor(0, 0, 0));
}

void MainWindow::BuildButtons() {
  HelpButton.setText(QStringLiteral("П"));
  HelpButton.setToolTip(QStringLiteral("Помощь"));
  HelpButton.setShortcut(QKeySequence(Qt::Key_F1));

  PreviewButton.setIcon(PreviewIcon());
  PreviewButton.setIconSize(QSize(20, 20));
  PreviewButton.setText(QStringLiteral("Просмотр"));
  PreviewButton.setToolTip(QStringLiteral("Просмотр"));
  PreviewButton.setToolButtonStyle(Qt::ToolButtonIconOnly);
  PreviewButton.hide();

  PupilsButton.setIcon(PupilsIcon());
  PupilsButton.setIconSize(QSize(20, 20));
  PupilsButton.setText(QStringLiteral("Ученики"));
  PupilsButton.setToolTip(QStringLiteral("Выбрать учеников, бланки которых нужно записать"));
  PupilsButton.setToolButtonStyle(Qt::ToolButtonIconOnly);
  PupilsButton.setEnabled(false);

  PrintButton.setIcon(PrintIcon());
  PrintButton.setIconSize(QSize(20, 20));
  PrintButton.setText(QStringLiteral("Печать"));
  PrintButton.setToolTip(QStringLiteral("Печать в натуральную величину (Ctrl+P)"));
  PrintButton.setToolButtonStyle(Qt::ToolButtonIconOnly);
  PrintButton.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  PrintButton.hide();
}

void MainWindow::BuildStatusBar() {
  StatusBar.setSizeGripEnabled(false);
  pupils_panel_.setObjectName(QStringLiteral("PupilsPanel"));
  manufacturer_panel_.setObjectName(QStringLiteral("ManufacturerPanel"));
  // The pupils panel is 215 pixels wide, wider only when its text would be cut (a face wider than
  // Tahoma); the last panel runs to the window's edge.
  pupils_panel_.setMinimumWidth(215);
  pupils_panel_.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  manufacturer_panel_.setMinimumWidth(50);
  for (QLabel* panel : {&pupils_panel_, &manufacturer_panel_}) {
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setIndent(2);
  }
  StatusBar.addWidget(&pupils_panel_);
  StatusBar.addWidget(&manufacturer_panel_, 1);
}

void MainWindow::ConnectHandlers() {
  connect(&OpenButton, &QPushButton::clicked, this, &MainWindow::OpenWorkbook);
  connect(&ManufacturerList, &QComboBox::activated, this, &MainWindow::ChooseManufacturer);
  connect(&SaveButton, &QPushButton::clicked, this, &MainWindow::Save);
  connect(&HelpButton, &QPushButton::clicked, this, &MainWindow::ShowGuide);
  connect(&PreviewButton, &QToolButton::clicked, this, &MainWindow::ShowPreview);
  connect(&PupilsButton, &QToolButton::clicked, this, &MainWindow::ChoosePupils);
  connect(&PrintButton, &QToolButton::clicked, this, &MainWindow::Print);
  setAcceptDrops(true);
}

MainWindow::~MainWindow() = default;

void MainWindow::StartAtFirstStep() {
  CentreOnScreen(*this);
  SetBackground(LoadGroup, SystemColor(QPalette::Highlight));
  SetGuidance(kTextLoad);
  state_->pupil_count = 0;
  for (const Manufacturer& m : Manufacturers()) ManufacturerList.addItem(QString::fromStdString(m.name));
  ManufacturerList.setCurrentIndex(-1);
}

void MainWindow::showEvent(QShowEvent* event) {
  // Centred again once the frame is known: the outer size is what is centred.
  if (!shown_) CentreOnScreen(*this);
  shown_ = true;
  QWidget::showEvent(event);
}

void MainWindow::SetGuidance(const QString& text) {
  // A new line drops the old line's tooltip (the reason of an earlier failure).
  GuidanceLine.setToolTip(QString());
  // The line ends before the first button to its right, whatever face the system gives: a
  // smaller size when needed, down to the window's own font, then cut with an ellipsis (the
  // whole line is then its tooltip).
  int right = HelpButton.x();
  for (const QToolButton* button : {&PupilsButton, &PrintButton}) {
    if (!button->isHidden()) right = std::min(right, button->x());
  }
  const int room = right - 6 - GuidanceLine.x();
  // Measured with the font the label resolves (what the style and the application add).
  QFont font = WindowFont(16);
  GuidanceLine.setFont(font);
  while (GuidanceLine.fontMetrics().horizontalAdvance(text) > room && font.pixelSize() > 11) {
    font.setPixelSize(font.pixelSize() - 1);
    GuidanceLine.setFont(font);
  }
  const QString shown = GuidanceLine.fontMetrics().elidedText(text, Qt::ElideRight, room);
  GuidanceLine.setText(shown);
  if (shown != text) GuidanceLine.setToolTip(text);
  GuidanceLine.adjustSize();
}

void MainWindow::Remember(const QString& key, const QVariant& value) {
  if (!settings_) return;
  settings_->setValue(key, value);
  settings_->sync();
}

void MainWindow::UseSettings(std::unique_ptr<QSettings> settings) {
  settings_ = std::move(settings);
  if (!settings_) return;
  dialogs_.StartIn(settings_->value(kKeyWorkbookFolder).toString(),
                   settings_->value(kKeyOutputFolder).toString());
  bool ok = false;
  const int maker = settings_->value(kKeyManufacturer).toInt(&ok);
  if (ok && maker >= 0 && maker < kManufacturers && ManufacturerList.currentIndex() < 0) {
    remembered_maker_ = maker;
    ManufacturerList.setCurrentIndex(maker);  // shown, still disabled, until a workbook is loaded
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &ManufacturerList) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        list_clicked_ = true;
        break;
      case QEvent::FocusOut:
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
          list_clicked_ = false;
        break;
      case QEvent::Wheel:
        if (!list_clicked_) {
          event->ignore();
          return true;
        }
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  std::optional<std::filesystem::path> file = DroppedFile(event->mimeData());
  if (!file) return;
  event->acceptProposedAction();
  LoadWorkbook(*file);
}

void MainWindow::ShowPupilCount() {
  QString text = QStringLiteral("Загружены данные для %1 бланков(а)").arg(state_->pupil_count);
  if (!state_->chosen_rows.empty())
    text += QStringLiteral("; выбраны строки ") +
            QString::fromStdString(RowListText(state_->chosen_rows));
  pupils_panel_.setText(text);
}

void MainWindow::OpenWorkbook() {
  // A cancelled dialog changes nothing, not even the guidance line.
  std::optional<std::filesystem::path> file = dialogs_.OpenWorkbook(this);
  if (!file) return;
  LoadWorkbook(*file);
}

void MainWindow::LoadWorkbook(const std::filesystem::path& file) {
  SetTextColor(GuidanceLine, SystemColor(QPalette::WindowText));
  SetGuidance(kTextLoad);
  try {
    // The import is all or nothing; on failure the state is as it was.
    ImportWorkbook(*state_, file, [this](int done, int) { ImportProgress.setValue(done); });
  } catch (const std::exception& e) {
    SetGuidance(kTextLoadFailed);
    GuidanceLine.setToolTip(What(e));  // the reason, for whoever points at the line
    BookFailed(What(e));
    return;
  } catch (...) {
    SetGuidance(kTextLoadFailed);
    BookFailed(kTextLoadFailed);
    return;
  }
  state_->chosen_rows.clear();  // rows of the earlier workbook mean nothing in this one
  ManufacturerGroup.setEnabled(true);
  ManufacturerList.setEnabled(true);
  PupilsButton.setEnabled(true);
  SetGuidance(kTextChoose);
  ShowPupilCount();
  SetBackground(LoadGroup, SystemColor(QPalette::Button));
  SetBackground(ManufacturerGroup, ManufacturerStepColor());
  Remember(kKeyWorkbookFolder, FromPath(std::filesystem::absolute(file).parent_path()));
  dialogs_.StartIn(FromPath(std::filesystem::absolute(file).parent_path()), QString());
  // The manufacturer of the last run, once: from then on the clerk's choice stands.
  if (remembered_maker_ >= 0) {
    const int maker = std::exchange(remembered_maker_, -1);
    ManufacturerList.setCurrentIndex(maker);
    ChooseManufacturer(maker);
  }
  BookLoaded(file);
}

void MainWindow::ChooseManufacturer(int index) {
  if (index < 0 || index >= kManufacturers) return;
  SetTextColor(GuidanceLine, SystemColor(QPalette::WindowText));
  SelectProfile(state_->profile, index);
  remembered_maker_ = -1;
  Remember(kKeyManufacturer, index);
  SaveGroup.setEnabled(true);
  SaveButton.setEnabled(true);
  SetGuidance(kTextFolder);
  manufacturer_panel_.setText(QStringLiteral("Выбраны бланки ") +
                              QString::fromStdString(Manufacturers()[static_cast<size_t>(index)].name));
  SetBackground(ManufacturerGroup, SystemColor(QPalette::Button));
  SetBackground(SaveGroup, SavingStepColor());
  if (findings_ && findings_->isVisible()) CheckBook();  // the list for this manufacturer
}

void MainWindow::Save() {
  // The check first: its errors stop the save before anything is written. A clean check of
  // this workbook for this manufacturer (or for all) stands: the save checks again as it goes.
  const bool checked = checked_for_ == -1 || checked_for_ == ManufacturerList.currentIndex();
  if (!checked && !CheckBook()) {
    dialogs_.ShowError(this, QStringLiteral("В книге есть ошибки — бланки не сохранены. Их список "
                                            "в окне «Проверка книги»: исправьте книгу и нажмите "
                                            "«Перечитать книгу и проверить»."));
    return;
  }
  std::optional<std::filesystem::path> folder = dialogs_.SelectFolder(this, kTextFolder);
  if (!folder) return;
  QString error;
  {
    BusyCursor busy;
    try {
      if (!save_) throw std::runtime_error("Запись бланков не подключена");
      save_(*state_, *folder);
    } catch (const std::exception& e) {
      error = What(e);
      if (error.isEmpty()) error = QStringLiteral("Ошибка при записи бланков");
    } catch (...) {
      error = QStringLiteral("Ошибка при записи бланков");
    }
  }
  if (!error.isEmpty()) {
    // The window keeps its state; files written before the error stay.
    dialogs_.ShowError(this, error);
    return;
  }
  SetGuidance(kTextSaved);
  SetBackground(SaveGroup, SystemColor(QPalette::Button));
  SetTextColor(GuidanceLine, FinishedTextColor());

  saved_folder_ = *folder;
  saved_stem_ = OutputName(*state_);
  saved_state_ = std::make_unique<AppState>(*state_);  // the frames of the preview follow it
  // Whose page each page is: the title pages follow sheet 1's pupils, the blank's sheet 2's.
  for (int file = 0; file < 3; ++file) {
    saved_pupils_[static_cast<size_t>(file)].clear();
    for (int y : PupilRows(*state_, file == 0 ? cells::kMarksSheet : cells::kListSheet))
      saved_pupils_[static_cast<size_t>(file)].push_back(PupilName(y));
  }
  Remember(kKeyOutputFolder, FromPath(*folder));
  PreviewButton.show();
  PrintButton.show();
  dialogs_.ShowSaved(this, OutputFiles(*saved_folder_, saved_stem_));
  if (preview_ && preview_->isVisible()) ShowPreview();  // show the new files, not the old ones
}

void MainWindow::ShowGuide() {
  if (!help_) return;
  help_->show();
  help_->raise();
  help_->activateWindow();
}

void MainWindow::ShowPreview() {
  if (!saved_folder_) return;
  if (!preview_) preview_ = std::make_unique<PreviewWindow>(this);
  auto files = OutputFiles(*saved_folder_, saved_stem_);
  preview_->Open(QString::fromStdString(saved_stem_),
                 {PreviewFile{QString::fromUtf8(kFileTitles[0]), files[0], saved_pupils_[0], 0},
                  PreviewFile{QString::fromUtf8(kFileTitles[1]), files[1], saved_pupils_[1], 1},
                  PreviewFile{QString::fromUtf8(kFileTitles[2]), files[2], saved_pupils_[2], 2}},
                 saved_state_.get());
  preview_->show();
  preview_->raise();
  preview_->activateWindow();
}

QString MainWindow::PupilName(int y) const {
  const auto& row = state_->tables[cells::kMarksSheet][y];
  QString name = QString::fromStdString(row[cells::kSurname] + " " + row[cells::kName] + " " +
                                        row[cells::kPatronymic])
                     .simplified();
  if (name.isEmpty())
    name = QString::fromStdString(state_->tables[cells::kListSheet][y][cells::kSurname]);
  return name;
}

void MainWindow::ChoosePupils() {
  std::vector<std::pair<int, QString>> pupils;
  std::vector<int> all;
  for (int sheet : {0, 1}) {
    for (int y : PupilRows(state_->tables, sheet)) all.push_back(y);
  }
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  for (int y : all) {
    pupils.emplace_back(y, QStringLiteral("%1. %2").arg(y + 1).arg(PupilName(y)));
  }
  const std::vector<int>& checked = state_->chosen_rows.empty() ? all : state_->chosen_rows;
  std::optional<std::vector<int>> rows = dialogs_.ChoosePupils(this, pupils, checked);
  if (!rows || rows->empty()) return;
  std::sort(rows->begin(), rows->end());
  // Every pupil ticked is the whole class, written under the class's own names.
  state_->chosen_rows = *rows == all ? std::vector<int>{} : *rows;
  ShowPupilCount();
}

void MainWindow::Print() {
  if (!saved_folder_) return;
  QMenu menu(this);
  for (int i = 0; i < 3; ++i) {
    menu.addAction(QString::fromUtf8(kFileTitles[i]), this, [this, i] { PrintFile(i); });
  }
  menu.exec(PrintButton.mapToGlobal(QPoint(0, PrintButton.height())));
}

void MainWindow::PrintFile(int file) {
  if (!saved_folder_ || file < 0 || file > 2) return;
  const std::filesystem::path path = OutputFiles(*saved_folder_, saved_stem_)[file];
  QPdfDocument doc;
  if (doc.load(FromPath(path)) != QPdfDocument::Error::None || doc.pageCount() <= 0) {
    dialogs_.ShowError(
        this, QStringLiteral("Не удалось открыть для печати файл «%1»").arg(FromPath(path)));
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  PrepareActualSize(printer, doc);
  printer.setDocName(FromPath(path.filename()));
  if (!dialogs_.SetUpPrinter(this, printer, doc.pageCount())) return;
  const QString cut = CutWarning(CutPages(doc, PrintableArea(printer)));
  if (!cut.isEmpty() && !dialogs_.Confirm(this, cut)) return;
  try {
    BusyCursor busy;
    PrintDocument(printer, doc);
  } catch (const std::exception& e) {
    dialogs_.ShowError(this, What(e));
  }
}

}  // namespace certfill
