// The Russian messages every workbook reader shares, so that a file says the same whatever its
// format: each names the file as the user gave it.
#pragma once

#include <string>
#include <string_view>

namespace certfill::book_messages {

// «text»
std::string Quoted(std::string_view text);

// "Книга «FILE»: WHAT" — a fault inside a workbook.
std::string InBook(const std::string& file, const std::string& what);

// "В книге «FILE» нет третьего листа" for position 2 (from 0).
std::string MissingSheet(const std::string& file, int position);

// "Файл «FILE»: книга защищена паролем — …": the file is a workbook, but encrypted.
std::string Encrypted(const std::string& file);

// "Файл «FILE» не является книгой Excel (.xlsx), OpenDocument (.ods) или Excel 97–2003 (.xls)",
// followed by ": WHAT IT IS" when that is known ("это документ PDF").
std::string NotAWorkbook(const std::string& file, const std::string& what_it_is = "");

// "лист 2, ячейка B3: в ячейках листа больше 64 МиБ текста — файл отклонён"
std::string TooMuchText(int sheet, int row, int column);

}  // namespace certfill::book_messages
