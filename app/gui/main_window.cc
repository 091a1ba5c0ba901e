#include "app/gui/main_window.h"

#include <QApplication>
#include <exception>

#include "app/gui/form_style.h"
#include "app/gui/help_window.h"
#include "app/gui/icons.h"
#include "app/gui/preview_window.h"
#include "app/pages/manufacturers.h"
#include "app/save.h"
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
}

void TForm1::BuildManufacturerGroup() {
  GroupBox2.setTitle(QStringLiteral("Выберите производителя бланков"));
  GroupBox2.setEnabled(false);
  SetBackground(GroupBox2, SystemColor(QPalette::Button));
  // A list that accepts only its twelve entries (not editable).
  ComboBox1.setEditable(false);
  ComboBox1.setToolTip(QStringLiteral("Выбрать производителя бланков"));
  ComboBox1.setEnabled(false);
}

void TForm1::BuildSaveGroup() {
  GroupBox3.setTitle(QStringLiteral("Сохраните бланки"));
  GroupBox3.setEnabled(false);
  SetBackground(GroupBox3, SystemColor(QPalette::Button));
  Button2.setText(QStringLiteral("Сохранить"));
  Button2.setToolTip(QStringLiteral("Сохранить заполненные бланки"));
  Button2.setEnabled(false);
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

  Button4.setIcon(PreviewIcon());
  Button4.setIconSize(QSize(20, 20));
  Button4.setText(QStringLiteral("Просмотр"));
  Button4.setToolTip(QStringLiteral("Просмотр"));
  Button4.setToolButtonStyle(Qt::ToolButtonIconOnly);
  Button4.hide();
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
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  CentreOnScreen(*this);
  SetBackground(GroupBox1, SystemColor(QPalette::Highlight));
  SetLabel(kTextLoad);
  state_->attcount = 0;
  for (const Manufacturer& m : atttemp()) ComboBox1.addItem(QString::fromStdString(m.name));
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
  Label1.setText(text);
  Label1.adjustSize();
}

void TForm1::Button1Click() {
  // A cancelled dialog changes nothing, not even the guidance line.
  std::optional<std::filesystem::path> file = dialogs_.OpenWorkbook(this);
  if (!file) return;
  SetTextColor(Label1, SystemColor(QPalette::WindowText));
  SetLabel(kTextLoad);
  Label1.setToolTip(QString());
  try {
    // The import is all or nothing; on failure the state is as it was.
    ImportWorkbook(*state_, *file, [this](int done, int) { ProgressBar1.setValue(done); });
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
  GroupBox2.setEnabled(true);
  ComboBox1.setEnabled(true);
  SetLabel(kTextChoose);
  panel0_.setText(QStringLiteral("Загружены данные для %1 бланков(а)").arg(state_->attcount));
  SetBackground(GroupBox1, SystemColor(QPalette::Button));
  SetBackground(GroupBox2, ManufacturerStepColor());
  BookLoaded(*file);
}

void TForm1::ComboBox1Change(int index) {
  if (index < 0 || index >= kManufacturers) return;
  SetTextColor(Label1, SystemColor(QPalette::WindowText));
  SelectProfile(state_->posarray, index);
  GroupBox3.setEnabled(true);
  Button2.setEnabled(true);
  SetLabel(kTextFolder);
  panel1_.setText(QStringLiteral("Выбраны бланки ") +
                  QString::fromStdString(atttemp()[static_cast<size_t>(index)].name));
  SetBackground(GroupBox2, SystemColor(QPalette::Button));
  SetBackground(GroupBox3, SavingStepColor());
  if (findings_ && findings_->isVisible()) CheckBook();  // the list for this manufacturer
}

void TForm1::Button2Click() {
  // The check first: its errors stop the save before anything is written.
  if (!CheckBook()) {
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
  saved_Fname_ = state_->Fname;
  Button4.show();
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
                 {PreviewFile{QStringLiteral("Титульный лист"), files[0]},
                  PreviewFile{QStringLiteral("Бланк, страница 1"), files[1]},
                  PreviewFile{QStringLiteral("Бланк, страница 2"), files[2]}});
  preview_->show();
  preview_->raise();
  preview_->activateWindow();
}

}  // namespace certfill
