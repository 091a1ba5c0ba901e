/*
 * Builds the Russian messages the workbook readers share. Each one is a plain string, with the
 * file name wrapped in «» by Quoted. They are composed once here so every format reports a fault
 * in the same words.
 */
#include "app/workbook/book_messages.h"

#include "app/workbook/cell_int.h"

namespace certfill::book_messages {

std::string Quoted(std::string_view text) {
  return "«" + std::string(text) + "»";
}

std::string InBook(const std::string& file, const std::string& what) {
  return "Книга " + Quoted(file) + ": " + what;
}

std::string MissingSheet(const std::string& file, int position) {
  static const char* const kOrdinals[] = {"первого", "второго", "третьего"};
  // Positions 0–2 use the genitive words. Any other position falls back to a number counted from
  // 1, so position 4 gives "5-го".
  const std::string which =
      position >= 0 && position < 3 ? kOrdinals[position] : std::to_string(position + 1) + "-го";
  return "В книге " + Quoted(file) + " нет " + which + " листа";
}

std::string Encrypted(const std::string& file) {
  return "Файл " + Quoted(file) +
         ": книга защищена паролем — снимите пароль в программе, где её создали, и сохраните "
         "заново";
}

std::string NotAWorkbook(const std::string& file, const std::string& what_it_is) {
  std::string message = "Файл " + Quoted(file) +
                        " не является книгой Excel (.xlsx), OpenDocument (.ods) или Excel "
                        "97–2003 (.xls)";
  if (!what_it_is.empty()) message += ": " + what_it_is;
  return message;
}

std::string TooMuchText(int sheet, int row, int column) {
  // Sheet and row are from 0 here: sheet 1 becomes "лист 2", and CellName turns the zero-based row
  // and column into the cell's name.
  return "лист " + std::to_string(sheet + 1) + ", ячейка " + CellName(row, column) +
         ": в ячейках листа больше 64 МиБ текста — файл отклонён";
}

}  // namespace certfill::book_messages
