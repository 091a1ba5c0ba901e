// A look at what a save wrote, before printing on the expensive blanks: the three PDF files, one
// at a time (a tab per file), a page at a time, with page navigation and zoom. A file that does
// not open is named with the reason instead of a page. «Рамки полей» draws the item frames of
// the chosen manufacturer's layout, with the workbook's shifts and corrections, over the page as a
// tint under its text: the same boxes the calibration pages frame.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QRectF>
#include <QShortcut>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <vector>

namespace certfill {

struct AppState;

struct PreviewFile {
  QString title;  // the tab's text
  std::filesystem::path path;
  std::vector<QString> pupils = {};  // whose page each page is, named under it; may be empty
  int layout = -1;  // the page its pages are printed as (0 title, 1 and 2 blank), -1 none
};

class PreviewWindow : public QWidget {
  Q_OBJECT

  // Containers first: members are destroyed in reverse order, so the controls they hold go
  // before them.
  QVBoxLayout layout_{this};
  QWidget top_{this};
  QHBoxLayout top_layout_{&top_};
  QWidget bottom_{this};
  QHBoxLayout bottom_layout_{&bottom_};

 public:
  explicit PreviewWindow(QWidget* parent = nullptr);
  ~PreviewWindow() override;

  // (Re)loads the files and shows the first page of the first one. `name` titles the window;
  // `state`, when given, is what the files were written from: its profile, page shifts and
  // corrections place the item frames.
  void Open(const QString& name, const std::vector<PreviewFile>& files,
            const AppState* state = nullptr);

  // The item frames of the current file, in page points from the page's top left; empty while
  // «Рамки полей» is off or the file has no layout.
  std::vector<QRectF> FrameRects() const;
  // Where the current page stands in View's viewport, in its pixels.
  QRectF PageRectInView() const;

  int FileCount() const { return static_cast<int>(documents_.size()); }
  int CurrentFile() const { return Files.currentIndex(); }
  int CurrentPage() const;  // from 0
  int PageCount() const;    // of the current file, 0 when it did not open
  QPdfDocument& Document(int file) const { return *documents_.at(static_cast<size_t>(file)); }

  void ShowFile(int file);
  void ShowPage(int page);  // clamped to the current file's pages

  QTabBar Files{&top_};
  QCheckBox Frames{&top_};
  QComboBox Zoom{&top_};
  QPdfView View{this};
  QLabel Problem{this};  // shown instead of View when the current file did not open
  QPushButton First{&bottom_};
  QPushButton Previous{&bottom_};
  QLabel PageLabel{&bottom_};
  QPushButton Next{&bottom_};
  QPushButton Last{&bottom_};

 private:
  class FrameLayer;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void Update();
  void ZoomChanged(int index);

  QShortcut next_key_{QKeySequence(Qt::Key_PageDown), this};
  QShortcut previous_key_{QKeySequence(Qt::Key_PageUp), this};
  QShortcut first_key_{QKeySequence(Qt::CTRL | Qt::Key_Home), this};
  QShortcut last_key_{QKeySequence(Qt::CTRL | Qt::Key_End), this};

  std::vector<std::unique_ptr<QPdfDocument>> documents_;
  std::vector<QString> problems_;             // per file: empty, or why it did not open
  std::vector<int> pages_;                    // per file: the page shown last
  std::vector<std::vector<QString>> pupils_;  // per file: the pupil of each page
  std::vector<std::vector<QRectF>> frames_;   // per file: the item frames, page points
  std::unique_ptr<FrameLayer> frame_layer_;
};

}  // namespace certfill
