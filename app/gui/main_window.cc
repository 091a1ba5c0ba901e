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

#include "app/gui/form_style.h"
#include "app/gui/help_window.h"
#include "app/gui/icons.h"
#include "app/gui/preview_window.h"
#include "app/gui/printing.h"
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

TForm1::TForm1(Dialogs& dialogs, SaveStep save, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      save_(std::move(save)),
      state_(std::make_unique<AppState>()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kCaption);
  MakeFixedWindow(*this, 497, 152);
  setFont(FormFont(11));
  SetBackground(*this, SystemColor(QPalette::Button));

  PlaceControls();
  BuildLoadGroup();
  BuildManufacturerGroup();
  BuildSaveGroup();
  BuildGuidance();
  BuildButtons();
  BuildStatusBar();
  ConnectHandlers();

  FormCreate();
}

void TForm1::PlaceControls() {
  struct Placed {
    QWidget& widget;
    const char* name;
    QRect place;
  };
  for (const Placed& p : {
           Placed{GroupBox1, "GroupBox1", {8, 8, 121, 65}},
           Placed{Button1, "Button1", {24, 22, 75, 25}},
           Placed{GroupBox2, "GroupBox2", {135, 8, 225, 65}},
           Placed{ComboBox1, "ComboBox1", {16, 24, 193, 21}},
           Placed{GroupBox3, "GroupBox3", {366, 8, 123, 65}},
           Placed{Button2, "Button2", {24, 22, 75, 25}},
           Placed{ProgressBar1, "ProgressBar1", {8, 79, 481, 17}},
           Placed{Button5, "Button5", {368, 102, 25, 25}},
           Placed{Button6, "Button6", {400, 102, 25, 25}},
           Placed{Button3, "Button3", {432, 102, 25, 25}},
           Placed{Button4, "Button4", {464, 102, 25, 25}},
           Placed{StatusBar1, "StatusBar1", {0, 152 - 19, 497, 19}},
       }) {
    p.widget.setObjectName(QString::fromLatin1(p.name));
    p.widget.setGeometry(p.place);
  }
}

void TForm1::BuildLoadGroup() {
  GroupBox1.setTitle(QStringLiteral("Загрузите данные"));
  Button1.setText(QStringLiteral("Открыть"));
  Button1.setToolTip(QStringLiteral("Загрузить данные"));
  Button1.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
}

void TForm1::BuildManufacturerGroup() {
  GroupBox2.setTitle(QStringLiteral("Выберите производителя бланков"));
  GroupBox2.setEnabled(false);
  SetBackground(GroupBox2, SystemColor(QPalette::Button));
  // A list that accepts only its twelve entries (not editable).
  ComboBox1.setEditable(false);
  ComboBox1.setToolTip(QStringLiteral("Выбрать производителя бланков"));
  ComboBox1.setEnabled(false);
  // The wheel passing over the list never changes the manufacturer (see eventFilter).
  ComboBox1.setFocusPolicy(Qt::StrongFocus);
  ComboBox1.installEventFilter(this);
}

void TForm1::BuildSaveGroup() {
  GroupBox3.setTitle(QStringLiteral("Сохраните бланки"));
  GroupBox3.setEnabled(false);
  SetBackground(GroupBox3, SystemColor(QPalette::Button));
  Button2.setText(QStringLiteral("Сохранить"));
  Button2.setToolTip(QStringLiteral("Сохранить заполненные бланки"));
  Button2.setEnabled(false);
  Button2.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
}

void TForm1::BuildGuidance() {
  // The maximum is the real number of cells an import reads.
  ProgressBar1.setRange(0, kImportCells);
  ProgressBar1.setValue(0);
  ProgressBar1.setTextVisible(false);

  Label1.setObjectName(QStringLiteral("Label1"));
  Label1.move(8, 102);
  Label1.setFont(FormFont(16));
  SetTextColor(Label1, QColor(0, 0, 0));
}

void TForm1::BuildButtons() {
  Button3.setText(QStringLiteral("П"));
  Button3.setToolTip(QStringLiteral("Помощь"));
  Button3.setShortcut(QKeySequence(Qt::Key_F1));

  Button4.setIcon(PreviewIcon());
  Button4.setIconSize(QSize(20, 20));
  Button4.setText(QStringLiteral("Просмотр"));
  Button4.setToolTip(QStringLiteral("Просмотр"));
  Button4.setToolButtonStyle(Qt::ToolButtonIconOnly);
  Button4.hide();

  Button5.setIcon(PupilsIcon());
  Button5.setIconSize(QSize(20, 20));
  Button5.setText(QStringLiteral("Ученики"));
  Button5.setToolTip(QStringLiteral("Выбрать учеников, бланки которых нужно записать"));
  Button5.setToolButtonStyle(Qt::ToolButtonIconOnly);
  Button5.setEnabled(false);

  Button6.setIcon(PrintIcon());
  Button6.setIconSize(QSize(20, 20));
  Button6.setText(QStringLiteral("Печать"));
  Button6.setToolTip(QStringLiteral("Печать в натуральную величину (Ctrl+P)"));
  Button6.setToolButtonStyle(Qt::ToolButtonIconOnly);
  Button6.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  Button6.hide();
}

void TForm1::BuildStatusBar() {
  StatusBar1.setSizeGripEnabled(false);
  panel0_.setObjectName(QStringLiteral("StatusPanel0"));
  panel1_.setObjectName(QStringLiteral("StatusPanel1"));
  // Panel 0 is 215 pixels wide, wider only when its text would be cut (a face wider than
  // Tahoma); the last panel runs to the window's edge.
  panel0_.setMinimumWidth(215);
  panel0_.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  panel1_.setMinimumWidth(50);
  for (QLabel* panel : {&panel0_, &panel1_}) {
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setIndent(2);
  }
  StatusBar1.addWidget(&panel0_);
  StatusBar1.addWidget(&panel1_, 1);
}

void TForm1::ConnectHandlers() {
  connect(&Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(&ComboBox1, &QComboBox::activated, this, &TForm1::ComboBox1Change);
  connect(&Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(&Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(&Button4, &QToolButton::clicked, this, &TForm1::Button4Click);
  connect(&Button5, &QToolButton::clicked, this, &TForm1::Button5Click);
  connect(&Button6, &QToolButton::clicked, this, &TForm1::Button6Click);
  setAcceptDrops(true);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  CentreOnScreen(*this);
  SetBackground(GroupBox1, SystemColor(QPalette::Highlight));
  SetLabel(kTextLoad);
  state_->pupil_count = 0;
  for (const Manufacturer& m : Manufacturers()) ComboBox1.addItem(QString::fromStdString(m.name));
  ComboBox1.setCurrentIndex(-1);
}

void TForm1::showEvent(QShowEvent* event) {
  // Centred again once the frame is known: the outer size is what is centred.
  if (!shown_) CentreOnScreen(*this);
  shown_ = true;
  QWidget::showEvent(event);
}

QString TForm1::StatusPanelText(int panel) const {
  return panel == 0 ? panel0_.text() : panel1_.text();
}

void TForm1::SetLabel(const QString& text) {
  // A new line drops the old line's tooltip (the reason of an earlier failure).
  Label1.setToolTip(QString());
  // The line ends before the first button to its right, whatever face the system gives: a
  // smaller size when needed, down to the window's own font, then cut with an ellipsis (the
  // whole line is then its tooltip).
  int right = Button3.x();
  for (const QToolButton* button : {&Button5, &Button6}) {
    if (!button->isHidden()) right = std::min(right, button->x());
  }
  const int room = right - 6 - Label1.x();
  // Measured with the font the label resolves (what the style and the application add).
  QFont font = FormFont(16);
  Label1.setFont(font);
  while (Label1.fontMetrics().horizontalAdvance(text) > room && font.pixelSize() > 11) {
    font.setPixelSize(font.pixelSize() - 1);
    Label1.setFont(font);
  }
  const QString shown = Label1.fontMetrics().elidedText(text, Qt::ElideRight, room);
  Label1.setText(shown);
  if (shown != text) Label1.setToolTip(text);
  Label1.adjustSize();
}

void TForm1::Remember(const QString& key, const QVariant& value) {
  if (!settings_) return;
  settings_->setValue(key, value);
  settings_->sync();
}

void TForm1::UseSettings(std::unique_ptr<QSettings> settings) {
  settings_ = std::move(settings);
  if (!settings_) return;
  dialogs_.StartIn(settings_->value(kKeyWorkbookFolder).toString(),
                   settings_->value(kKeyOutputFolder).toString());
  bool ok = false;
  const int maker = settings_->value(kKeyManufacturer).toInt(&ok);
  if (ok && maker >= 0 && maker < kManufacturers && ComboBox1.currentIndex() < 0) {
    remembered_maker_ = maker;
    ComboBox1.setCurrentIndex(maker);  // shown, still disabled, until a workbook is loaded
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &ComboBox1) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        combo_clicked_ = true;
        break;
      case QEvent::FocusOut:
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
          combo_clicked_ = false;
        break;
      case QEvent::Wheel:
        if (!combo_clicked_) {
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

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  std::optional<std::filesystem::path> file = DroppedFile(event->mimeData());
  if (!file) return;
  event->acceptProposedAction();
  LoadWorkbook(*file);
}

void TForm1::ShowPupilCount() {
  QString text = QStringLiteral("Загружены данные для %1 бланков(а)").arg(state_->pupil_count);
  if (!state_->chosen_rows.empty())
    text += QStringLiteral("; выбраны строки ") +
            QString::fromStdString(RowListText(state_->chosen_rows));
  panel0_.setText(text);
}

void TForm1::Button1Click() {
  // A cancelled dialog changes nothing, not even the guidance line.
  std::optional<std::filesystem::path> file = dialogs_.OpenWorkbook(this);
  if (!file) return;
  LoadWorkbook(*file);
}

void TForm1::LoadWorkbook(const std::filesystem::path& file) {
  SetTextColor(Label1, SystemColor(QPalette::WindowText));
  SetLabel(kTextLoad);
  try {
    // The import is all or nothing; on failure the state is as it was.
    ImportWorkbook(*state_, file, [this](int done, int) { ProgressBar1.setValue(done); });
  } catch (const std::exception& e) {
    SetLabel(kTextLoadFailed);
    Label1.setToolTip(What(e));  // the reason, for whoever points at the line
    BookFailed(What(e));
    return;
  } catch (...) {
    SetLabel(kTextLoadFailed);
    BookFailed(kTextLoadFailed);
    return;
  }
  state_->chosen_rows.clear();  // rows of the earlier workbook mean nothing in this one
  GroupBox2.setEnabled(true);
  ComboBox1.setEnabled(true);
  Button5.setEnabled(true);
  SetLabel(kTextChoose);
  ShowPupilCount();
  SetBackground(GroupBox1, SystemColor(QPalette::Button));
  SetBackground(GroupBox2, ManufacturerStepColor());
  Remember(kKeyWorkbookFolder, FromPath(std::filesystem::absolute(file).parent_path()));
  dialogs_.StartIn(FromPath(std::filesystem::absolute(file).parent_path()), QString());
  // The manufacturer of the last run, once: from then on the clerk's choice stands.
  if (remembered_maker_ >= 0) {
    const int maker = std::exchange(remembered_maker_, -1);
    ComboBox1.setCurrentIndex(maker);
    ComboBox1Change(maker);
  }
  BookLoaded(file);
}

void TForm1::ComboBox1Change(int index) {
  if (index < 0 || index >= kManufacturers) return;
  SetTextColor(Label1, SystemColor(QPalette::WindowText));
  SelectProfile(state_->profile, index);
  remembered_maker_ = -1;
  Remember(kKeyManufacturer, index);
  GroupBox3.setEnabled(true);
  Button2.setEnabled(true);
  SetLabel(kTextFolder);
  panel1_.setText(QStringLiteral("Выбраны бланки ") +
                  QString::fromStdString(Manufacturers()[static_cast<size_t>(index)].name));
  SetBackground(GroupBox2, SystemColor(QPalette::Button));
  SetBackground(GroupBox3, SavingStepColor());
  if (findings_ && findings_->isVisible()) CheckBook();  // the list for this manufacturer
}

void TForm1::Button2Click() {
  // The check first: its errors stop the save before anything is written. A clean check of
  // this workbook for this manufacturer (or for all) stands: the save checks again as it goes.
  const bool checked = checked_for_ == -1 || checked_for_ == ComboBox1.currentIndex();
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
  SetLabel(kTextSaved);
  SetBackground(GroupBox3, SystemColor(QPalette::Button));
  SetTextColor(Label1, FinishedTextColor());

  saved_folder_ = *folder;
  saved_Fname_ = OutputName(*state_);
  saved_state_ = std::make_unique<AppState>(*state_);  // the frames of the preview follow it
  // Whose page each page is: the title pages follow sheet 1's pupils, the blank's sheet 2's.
  for (int file = 0; file < 3; ++file) {
    saved_pupils_[static_cast<size_t>(file)].clear();
    for (int y : PupilRows(*state_, file == 0 ? cells::kMarksSheet : cells::kListSheet))
      saved_pupils_[static_cast<size_t>(file)].push_back(PupilName(y));
  }
  Remember(kKeyOutputFolder, FromPath(*folder));
  Button4.show();
  Button6.show();
  dialogs_.ShowSaved(this, OutputFiles(*saved_folder_, saved_Fname_));
  if (preview_ && preview_->isVisible()) Button4Click();  // show the new files, not the old ones
}

void TForm1::Button3Click() {
  if (!help_) return;
  help_->show();
  help_->raise();
  help_->activateWindow();
}

void TForm1::Button4Click() {
  if (!saved_folder_) return;
  if (!preview_) preview_ = std::make_unique<PreviewWindow>(this);
  auto files = OutputFiles(*saved_folder_, saved_Fname_);
  preview_->Open(QString::fromStdString(saved_Fname_),
                 {PreviewFile{QString::fromUtf8(kFileTitles[0]), files[0], saved_pupils_[0], 0},
                  PreviewFile{QString::fromUtf8(kFileTitles[1]), files[1], saved_pupils_[1], 1},
                  PreviewFile{QString::fromUtf8(kFileTitles[2]), files[2], saved_pupils_[2], 2}},
                 saved_state_.get());
  preview_->show();
  preview_->raise();
  preview_->activateWindow();
}

QString TForm1::PupilName(int y) const {
  const auto& row = state_->tables[cells::kMarksSheet][y];
  QString name = QString::fromStdString(row[cells::kSurname] + " " + row[cells::kName] + " " +
                                        row[cells::kPatronymic])
                     .simplified();
  if (name.isEmpty())
    name = QString::fromStdString(state_->tables[cells::kListSheet][y][cells::kSurname]);
  return name;
}

void TForm1::Button5Click() {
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

void TForm1::Button6Click() {
  if (!saved_folder_) return;
  QMenu menu(this);
  for (int i = 0; i < 3; ++i) {
    menu.addAction(QString::fromUtf8(kFileTitles[i]), this, [this, i] { PrintFile(i); });
  }
  menu.exec(Button6.mapToGlobal(QPoint(0, Button6.height())));
}

void TForm1::PrintFile(int file) {
  if (!saved_folder_ || file < 0 || file > 2) return;
  const std::filesystem::path path = OutputFiles(*saved_folder_, saved_Fname_)[file];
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
