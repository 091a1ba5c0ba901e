// The check's findings beside the main window: which workbook was checked and when it was read,
// one row per finding (level, sheet and cell, what is wrong and what to do), errors first, and
// a button that reads the workbook again and checks it anew. It stays open while the clerk
// fixes the workbook in the spreadsheet program.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/pages/findings.h"

namespace certfill {

class FindingsWindow : public QWidget {
  Q_OBJECT

 public:
  explicit FindingsWindow(QWidget* parent = nullptr);

  // `book`: what was checked ("attestaty-11a.xlsx, прочитана в 10:42"), or why nothing could be.
  void Show(const QString& book, const std::vector<Finding>& findings);
  // No check could be made: `why` says so, and the list is empty without claiming a clean book.
  void ShowUnchecked(const QString& why);
  // Called by «Перечитать и проверить».
  void SetRecheck(std::function<void()> recheck) { recheck_ = std::move(recheck); }

  QLabel Book{this};
  QTreeWidget List{this};
  QLabel Detail{this};  // the whole message of the finding chosen in the list
  QLabel Summary{this};
  QPushButton Recheck{this};

 private:
  std::function<void()> recheck_;
};

}  // namespace certfill
