/*
 * Builds and fills the findings window. The constructor lays out the labels, the three-column list
 * and the recheck button. It links the list's current row to Detail and the button to the callback
 * given by SetRecheck. Show replaces all rows from the findings, then shows and raises the window;
 * ShowUnchecked reuses it with an empty list.
 */
#include "app/gui/findings_window.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "app/check.h"

namespace certfill {

// Qt::Window makes it a top-level window even when it has a parent.
FindingsWindow::FindingsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("FindingsWindow"));
  setWindowTitle(QStringLiteral("Проверка книги"));
  resize(760, 360);
  Book.setObjectName(QStringLiteral("Book"));
  Book.setWordWrap(true);
  List.setObjectName(QStringLiteral("List"));
  List.setColumnCount(3);
  List.setHeaderLabels({QStringLiteral("Уровень"), QStringLiteral("Где"),
                        QStringLiteral("Что не так и что сделать")});
  List.setRootIsDecorated(false);
  List.setWordWrap(true);
  List.setAlternatingRowColors(true);
  List.header()->setStretchLastSection(true);
  List.setColumnWidth(0, 120);
  List.setColumnWidth(1, 110);
  Detail.setObjectName(QStringLiteral("Detail"));
  Detail.setWordWrap(true);
  Detail.setTextInteractionFlags(Qt::TextSelectableByMouse);
  Detail.setMinimumHeight(3 * Detail.fontMetrics().height());
  Detail.setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Summary.setObjectName(QStringLiteral("Summary"));
  Recheck.setObjectName(QStringLiteral("Recheck"));
  Recheck.setText(QStringLiteral("Перечитать книгу и проверить"));
  Recheck.setToolTip(QStringLiteral("Прочитать книгу заново (после исправлений) и проверить её"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(&Book);
  layout->addWidget(&List, 1);
  layout->addWidget(&Detail);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(&Summary, 1);
  bottom->addWidget(&Recheck);
  layout->addLayout(bottom);

  // Detail shows the current row's place and message, or nothing when no row is current.
  connect(&List, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    Detail.setText(item ? item->text(1) + QStringLiteral(": ") + item->text(2) : QString());
  });
  connect(&Recheck, &QPushButton::clicked, this, [this] {
    // Until SetRecheck has been called, the button does nothing.
    if (recheck_) recheck_();
  });
}

void FindingsWindow::Show(const QString& book, const std::vector<Finding>& findings) {
  Book.setText(book);
  List.clear();
  for (const Finding& f : findings) {
    auto* item = new QTreeWidgetItem(&List);
    item->setText(0, QString::fromStdString(LevelName(f.level)));
    item->setText(
        1, QStringLiteral("лист %1, %2").arg(f.sheet + 1).arg(QString::fromStdString(f.Cell())));
    item->setText(2, QString::fromStdString(f.message));
    item->setToolTip(2, item->text(2));
    if (f.level == Finding::kError) item->setForeground(0, QColor(192, 0, 0));
  }
  // Making the first row current fills Detail through the connection above; with no rows, Detail
  // is emptied directly.
  if (List.topLevelItemCount() > 0)
    List.setCurrentItem(List.topLevelItem(0));
  else
    Detail.clear();
  Summary.setText(QString::fromStdString(FindingsSummary(findings)));
  show();
  // raise brings the window to the front when it was already open behind the main window.
  raise();
}

void FindingsWindow::ShowUnchecked(const QString& why) {
  Show(why, {});
  // Set after Show so that it replaces the summary Show wrote for the empty list.
  Summary.setText(QStringLiteral("Книга не проверена"));
}

}  // namespace certfill
