#include "app/gui/main_window.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPdfDocument>
#include <QPrinter>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <exception>
#include <utility>

#include "app/gui/calibration_menu.h"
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

const QString kCaption = QStringLiteral("Заполнение бланков аттестатов");
const QString kTextLoad = QStringLiteral("Загрузите файл с данными учащихся");
const QString kTextLoadFailed = QStringLiteral("Ошибка загрузки данных");
const QString kTextChoose = QStringLiteral("Выберите производителя бланков аттестатов");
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

// Whose pupil row y is: surname, name, patronymic and birth date on sheet 1, surname on sheet 2.
std::vector<std::string> PupilKey(const Tables& tables, int y) {
  const auto& marks = tables[cells::kMarksSheet][y];
  return {marks[cells::kSurname], marks[cells::kName], marks[cells::kPatronymic],
          marks[cells::kBirthDate], tables[cells::kListSheet][y][cells::kSurname]};
}

// The rows of the pupils `keys` in `tables`, sorted; nothing when one of them is not there
// exactly once.
std::optional<std::vector<int>> FindPupils(const Tables& tables,
                                           const std::vector<std::vector<std::string>>& keys) {
  std::vector<int> rows;
  for (const auto& key : keys) {
    int found = -1, times = 0;
    for (int y = cells::kFirstPupilRow; y <= cells::kLastPupilRow; ++y) {
      if (PupilKey(tables, y) == key) found = y, ++times;
    }
    if (times != 1) return std::nullopt;
    rows.push_back(found);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The files of two saves are the same when they were written from the same data.
bool SameData(const AppState& a, const AppState& b) {
  return a.book_name == b.book_name && a.tables == b.tables && a.delta == b.delta &&
         a.profile == b.profile && a.chosen_rows == b.chosen_rows;
}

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
  // The group is coloured with the highlight colour while it is the current step; the focus
  // ring, drawn in that colour too, would vanish on it.
  QPalette palette = OpenButton.palette();
  palette.setColor(QPalette::Highlight, SystemColor(QPalette::WindowText));
  OpenButton.setPalette(palette);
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
  // Tab goes as the eye reads: the three steps, then the buttons under them from left to right.
  QWidget* order[] = {&OpenButton,  &ManufacturerList, &SaveButton,   &PupilsButton,
                      &PrintButton, &HelpButton,       &PreviewButton};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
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
  pupils_text_ = QStringLiteral("Загружены данные для %1 бланков(а)").arg(state_->pupil_count);
  if (!state_->chosen_rows.empty())
    pupils_text_ += QStringLiteral("; выбраны строки ") +
                    QString::fromStdString(RowListText(state_->chosen_rows));
  // A long row list is shortened on the panel, whole in its tooltip: the manufacturer's panel
  // keeps its room.
  const int room = 300 - 2 * pupils_panel_.frameWidth() - pupils_panel_.indent();
  const QString shown = pupils_panel_.fontMetrics().elidedText(pupils_text_, Qt::ElideRight, room);
  pupils_panel_.setText(shown);
  pupils_panel_.setToolTip(shown == pupils_text_ ? QString() : pupils_text_);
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
  // The chosen pupils are found again by who they are when the same workbook is read anew:
  // rows may have been inserted or removed meanwhile.
  std::error_code ec;
  const bool same_book = !book_.empty() && std::filesystem::equivalent(file, book_, ec);
  std::vector<std::vector<std::string>> chosen;
  for (int y : state_->chosen_rows) chosen.push_back(PupilKey(state_->tables, y));
  try {
    // The import is all or nothing; on failure the state is as it was.
    ImportWorkbook(*state_, file, [this](int done, int) { ImportProgress.setValue(done); });
  } catch (const std::exception& e) {
    BookFailed(What(e));
    return;
  } catch (...) {
    BookFailed(kTextLoadFailed);
    return;
  }
  book_failure_.clear();
  std::optional<std::vector<int>> rows = FindPupils(state_->tables, chosen);
  state_->chosen_rows = same_book && rows ? *rows : std::vector<int>{};
  if (!chosen.empty() && state_->chosen_rows.empty()) {
    dialogs_.ShowNotice(
        this, same_book ? QStringLiteral("Выбор учеников снят: в книге, прочитанной заново, "
                                         "выбранные ученики найдены не все (или найдены "
                                         "дважды). Выберите их снова кнопкой «Ученики».")
                        : QStringLiteral("Открыта другая книга — выбор учеников снят: будут "
                                         "записаны бланки всего класса."));
  }
  ManufacturerGroup.setEnabled(true);
  ManufacturerList.setEnabled(true);
  PupilsButton.setEnabled(true);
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
  FollowState();
}

void MainWindow::ChooseManufacturer(int index) {
  if (index < 0 || index >= kManufacturers) return;
  SetTextColor(GuidanceLine, SystemColor(QPalette::WindowText));
  SelectProfile(state_->profile, index);
  remembered_maker_ = -1;
  Remember(kKeyManufacturer, index);
  SaveGroup.setEnabled(true);
  // Only the workbook that imported last is saved: after a failed import nothing is.
  SaveButton.setEnabled(book_failure_.isEmpty());
  manufacturer_panel_.setText(QStringLiteral("Выбраны бланки ") +
                              QString::fromStdString(Manufacturers()[static_cast<size_t>(index)].name));
  SetBackground(ManufacturerGroup, SystemColor(QPalette::Button));
  SetBackground(SaveGroup, SavingStepColor());
  FollowState();
  if (findings_ && findings_->isVisible()) CheckBook();  // the list for this manufacturer
}

void MainWindow::FollowState() {
  const bool current = FilesCurrent();
  PreviewButton.setVisible(saved_state_ != nullptr);
  PreviewButton.setEnabled(current);
  PreviewButton.setToolTip(current || !saved_state_
                               ? QStringLiteral("Просмотр")
                               : QStringLiteral("Просмотр: сначала сохраните бланки этой книги"));
  PrintButton.setEnabled(!Printing());
  if (!book_failure_.isEmpty()) {
    SetTextColor(GuidanceLine, SystemColor(QPalette::WindowText));
    SetGuidance(kTextLoadFailed);
    GuidanceLine.setToolTip(book_failure_);  // the reason, for whoever points at the line
    return;
  }
  if (book_.empty()) return;
  SetTextColor(GuidanceLine, current ? FinishedTextColor() : SystemColor(QPalette::WindowText));
  SetGuidance(ManufacturerList.currentIndex() < 0 ? kTextChoose
              : current                           ? kTextSaved
                                                  : kTextFolder);
  if (SaveButton.isEnabled())
    SetBackground(SaveGroup, current ? SystemColor(QPalette::Button) : SavingStepColor());
}

bool MainWindow::FilesCurrent() const {
  if (!saved_state_ || !saved_folder_ || !book_failure_.isEmpty() ||
      !SameData(*saved_state_, *state_))
    return false;
  std::error_code ec;
  for (const auto& file : OutputFiles(*saved_folder_, saved_stem_)) {
    if (!std::filesystem::is_regular_file(file, ec)) return false;
  }
  return true;
}

void MainWindow::Save() {
  // A workbook changed on disk since it was read is read and checked again: the blanks hold what
  // the file holds now. A failed reading, or chosen pupils no longer found, stops here with its
  // own message.
  if (BookChanged()) {
    const size_t chosen = state_->chosen_rows.size();
    LoadWorkbook(book_);
    if (!book_failure_.isEmpty() || state_->chosen_rows.size() != chosen) return;
    ShowBook(QStringLiteral("Книга %1 изменилась после чтения: прочитана заново в %2 и проверена")
                 .arg(FromPath(book_.filename()), book_read_.toString(QStringLiteral("HH:mm:ss"))));
  }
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
    // The window keeps its state; the earlier set of files stays as it was.
    dialogs_.ShowError(this, error);
    return;
  }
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
  FollowState();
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
  if (!FilesCurrent()) return;
  if (!preview_) {
    preview_ = std::make_unique<PreviewWindow>(this);
    // Beside the main window, not over it: right of it when there is room, else left.
    const QRect frame = frameGeometry();
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
    const int right = frame.right() + 8;
    const int x =
        right + preview_->frameGeometry().width() <= screen.right() || screen.isEmpty()
            ? right
            : std::max(screen.left(), frame.left() - preview_->frameGeometry().width() - 8);
    preview_->move(x, std::max(screen.top(), frame.top()));
  }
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
  FollowState();
}

void MainWindow::Print() {
  if (Printing()) return;
  PrintMenu()->exec(PrintButton.mapToGlobal(QPoint(0, PrintButton.height())));
}

std::unique_ptr<QMenu> MainWindow::PrintMenu() {
  auto menu = std::make_unique<QMenu>(this);
  if (FilesCurrent()) {
    const auto files = OutputFiles(*saved_folder_, saved_stem_);
    for (int i = 0; i < 3; ++i) {
      menu->addAction(QStringLiteral("%1 — %2").arg(QString::fromUtf8(kFileTitles[i]),
                                                    FromPath(files[i].filename())),
                      this, [this, i] { PrintFile(i); });
    }
  } else {
    menu->addAction(QStringLiteral("Бланки: сначала сохраните бланки этой книги"))
        ->setEnabled(false);
  }
  if (!calibration_files_.empty()) menu->addSeparator();
  for (const std::filesystem::path& file : calibration_files_) {
    menu->addAction(FromPath(file.filename()), this, [this, file] { PrintPdf(file); });
  }
  menu->addSeparator();
  // Any manufacturer's calibration pages, before a workbook too (then without shifts).
  QMenu* calibration = menu->addMenu(QStringLiteral("Калибровочные страницы"));
  for (int maker = 0; maker < kManufacturers; ++maker) {
    QAction* action = calibration->addAction(
        QString::fromStdString(Manufacturers()[static_cast<size_t>(maker)].name) + QStringLiteral("…"),
        this, [this, maker] { WriteCalibrationPages(*this, dialogs_, maker); });
    action->setCheckable(maker == ManufacturerList.currentIndex());
    action->setChecked(action->isCheckable());
  }
  return menu;
}

void MainWindow::AddCalibrationFiles(const std::vector<std::filesystem::path>& files) {
  for (const std::filesystem::path& file : files) {
    if (std::find(calibration_files_.begin(), calibration_files_.end(), file) ==
        calibration_files_.end())
      calibration_files_.push_back(file);
  }
}

void MainWindow::ShowStatus(const QString& text, int milliseconds) {
  StatusBar.showMessage(
      StatusBar.fontMetrics().elidedText(text, Qt::ElideMiddle, StatusBar.width() - 16),
      milliseconds);
}

void MainWindow::PrintFile(int file) {
  if (!FilesCurrent() || file < 0 || file > 2) return;
  PrintPdf(OutputFiles(*saved_folder_, saved_stem_)[file]);
}

void MainWindow::PrintPdf(const std::filesystem::path& path) {
  if (Printing()) return;
  if (!AnyPrinter()) {
    dialogs_.ShowError(this, NoPrinterMessage());
    return;
  }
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
  // The PDF file itself is the job; a print into a file could only copy it, or overwrite it.
  if (!printer.outputFileName().isEmpty()) {
    dialogs_.ShowError(this, QStringLiteral("Печать в файл не нужна: файлы PDF уже записаны в "
                                            "папку «%1». Выберите принтер.")
                                 .arg(FromPath(path.parent_path())));
    return;
  }
  QString cut;
  {
    BusyCursor busy;
    cut = CutWarning(CutPages(doc, PrintableArea(printer)));
  }
  if (!cut.isEmpty() && !dialogs_.Confirm(this, cut)) return;
  const PrintJob job = JobFor(printer, path);
  const QString name = FromPath(path.filename()), printer_name = printer.printerName();
  print_progress_ = std::make_unique<QProgressDialog>(
      QStringLiteral("Файл «%1» передаётся на принтер «%2»…").arg(name, printer_name),
      QStringLiteral("Отмена"), 0, 0, this);
  print_progress_->setWindowTitle(windowTitle());
  print_progress_->setWindowModality(Qt::WindowModal);
  print_progress_->setMinimumDuration(0);
  connect(print_progress_.get(), &QProgressDialog::canceled, this, [this] {
    EndPrint();
    ShowStatus(QStringLiteral("Печать отменена"), 10000);
  });
  lp_ = StartLp(job, [this, name, printer_name](const QString& error, const QString& said) {
    EndPrint();
    if (!error.isEmpty()) {
      dialogs_.ShowError(this, error);
      return;
    }
    ShowStatus(QStringLiteral("Файл «%1» передан на принтер «%2»%3")
                   .arg(name, printer_name,
                        said.isEmpty() ? QString() : QStringLiteral(", задание ") + said),
               30000);
  });
  print_progress_->show();
  FollowState();
}

void MainWindow::EndPrint() {
  // Called from their own signals: they go once the event loop is back.
  if (lp_) {
    lp_->disconnect();
    lp_.release()->deleteLater();  // a running lp is stopped
  }
  if (print_progress_) {
    print_progress_->disconnect();
    print_progress_->hide();
    print_progress_.release()->deleteLater();
  }
  FollowState();
}

}  // namespace certfill
