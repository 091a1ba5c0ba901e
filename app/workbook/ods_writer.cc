/*
 * Collects each sheet's cells, column widths, row heights and frozen panes in memory, and writes
 * nothing until Close(). Close() has every OdsSheet render its <table:table> through two callbacks
 * that turn widths and heights into shared automatic style names. Only after all tables are
 * rendered are those styles emitted, followed by content.xml, settings.xml with the frozen panes,
 * and the manifest. Write() then zips the four parts with the mimetype first and uncompressed. The
 * references returned by Sheet() must be filled before Close(), because later writes are never
 * rendered.
 */
#include "app/workbook/ods_writer.h"

#include <zip.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "app/workbook/cell_text.h"
#include "app/workbook/template_writer.h"

namespace certfill {

namespace {

// Used both as the body of the "mimetype" entry and as the media type of the manifest's root
// entry.
constexpr char kMimetype[] = "application/vnd.oasis.opendocument.spreadsheet";
// Shared prefix of every namespace URI; each use appends a suffix such as "office:1.0".
const std::string kNs = "urn:oasis:names:tc:opendocument:xmlns:";

// Works byte by byte, so UTF-8 sequences pass through unchanged and only the four listed
// characters are replaced; for example "A&B" becomes "A&amp;B". Apostrophes stay as they are,
// which is enough because every attribute here is quoted with double quotes.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// `format` must take exactly one double; output longer than 63 characters is cut off by snprintf.
std::string Format(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// One stored cell; `kind` picks the office:value-type and decides whether the ceDate style
// applies.
struct Cell {
  enum Kind { kText, kNumber, kDate } kind;
  std::string text;   // the text, or the number or date as shown
  std::string value;  // office:value or office:date-value
  Look look = Look::kPlain;
};

class OdsSheet : public SheetOut {
 public:
  explicit OdsSheet(std::string name) : name_(std::move(name)) {}

  // A later write to the same row and column replaces the earlier cell; text cells carry no value
  // attribute.
  void Text(int row, int column, const std::string& text, Look look) override {
    cells_[row][column] = {Cell::kText, text, "", look};
  }
  // "%.17g" gives enough digits to read back the same double, while the shown text comes from
  // GeneralNumberText.
  void Number(int row, int column, double value) override {
    cells_[row][column] = {Cell::kNumber, GeneralNumberText(value), Format("%.17g", value),
                           Look::kPlain};
  }
  // For example, 2003, 3, 5 is stored as office:date-value "2003-03-05" and shown as "05.03.2003",
  // the same day.month.year order as date style N1.
  void Date(int row, int column, int year, int month, int day) override {
    char iso[32], shown[32];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
    std::snprintf(shown, sizeof shown, "%02d.%02d.%04d", day, month, year);
    cells_[row][column] = {Cell::kDate, shown, iso, Look::kPlain};
  }
  // Stores one width per column in the inclusive range, so first > last stores nothing.
  void Columns(int first, int last, double width) override {
    for (int c = first; c <= last; ++c) widths_[c] = width;
  }
  void RowHeight(int row, double height) override { heights_[row] = height; }
  // Only Settings() reads these values; leaving both at 0 means the sheet gets no settings entry.
  void Freeze(int rows, int columns) override {
    freeze_rows_ = rows;
    freeze_columns_ = columns;
  }

  // The <table:table> element; column and row styles are named through `style_of_width` and
  // `style_of_height`, which collect them for the automatic styles.
  template <class WidthStyle, class HeightStyle>
  std::string Table(WidthStyle style_of_width, HeightStyle style_of_height) const {
    std::string xml = "<table:table table:name=\"" + Escape(name_) + "\">";
    // Columns run up to the highest column that holds a cell or has a width. For example, a cell
    // in column 4 and a width on column 6 give 7 <table:table-column> elements.
    int columns = 0;
    for (const auto& [row, cells] : cells_)
      if (!cells.empty()) columns = std::max(columns, cells.rbegin()->first + 1);
    if (!widths_.empty()) columns = std::max(columns, widths_.rbegin()->first + 1);
    // Columns without a width get 8.43 characters, so every column element names a style.
    for (int c = 0; c < columns; ++c) {
      auto w = widths_.find(c);
      xml += "<table:table-column table:style-name=\"" +
             style_of_width(w == widths_.end() ? 8.43 : w->second) +
             "\" table:default-cell-style-name=\"Default\"/>";
    }
    // Rows run up to the highest row with cells or a height, so rows in between are written even
    // when empty.
    int rows = 0;
    if (!cells_.empty()) rows = cells_.rbegin()->first + 1;
    if (!heights_.empty()) rows = std::max(rows, heights_.rbegin()->first + 1);
    for (int r = 0; r < rows; ++r) {
      auto h = heights_.find(r);
      xml += h == heights_.end()
                 ? "<table:table-row>"
                 : "<table:table-row table:style-name=\"" + style_of_height(h->second) + "\">";
      // Cells come in ascending column order from the map. A gap before a cell becomes one
      // repeated empty cell; for example, cells in columns 0 and 4 give cell, repeated="3", cell.
      auto row = cells_.find(r);
      int next = 0;
      if (row != cells_.end()) {
        for (const auto& [c, cell] : row->second) {
          if (c > next)
            xml += "<table:table-cell table:number-columns-repeated=\"" + std::to_string(c - next) +
                   "\"/>";
          xml += CellXml(cell);
          next = c + 1;
        }
      }
      // A row that has no cells gets one empty cell, so the row element is never empty.
      if (next == 0) xml += "<table:table-cell/>";
      xml += "</table:table-row>";
    }
    return xml + "</table:table>";
  }

  // Produces this sheet's entry in the "Tables" map of settings.xml, keyed by the escaped sheet
  // name. Each split mode is 2 where that direction is frozen and 0 otherwise, and the positions
  // equal the frozen counts. For example, Freeze(3, 2) gives HorizontalSplitPosition 2,
  // VerticalSplitPosition 3, PositionRight 2 and PositionBottom 3.
  std::string Settings() const {
    auto item = [](const char* name, const char* type, int value) {
      return std::string("<config:config-item config:name=\"") + name + "\" config:type=\"" + type +
             "\">" + std::to_string(value) + "</config:config-item>";
    };
    if (freeze_rows_ == 0 && freeze_columns_ == 0) return "";
    return "<config:config-item-map-entry config:name=\"" + Escape(name_) + "\">" +
           item("HorizontalSplitMode", "short", freeze_columns_ ? 2 : 0) +
           item("VerticalSplitMode", "short", freeze_rows_ ? 2 : 0) +
           item("HorizontalSplitPosition", "int", freeze_columns_) +
           item("VerticalSplitPosition", "int", freeze_rows_) +
           item("ActiveSplitRange", "short", 2) + item("PositionLeft", "int", 0) +
           item("PositionRight", "int", freeze_columns_) + item("PositionTop", "int", 0) +
           item("PositionBottom", "int", freeze_rows_) + "</config:config-item-map-entry>";
  }

 private:
  // A date cell always gets ceDate, whatever its look; plain text and numbers get no style
  // attribute. Every cell writes its escaped text as a single <text:p>.
  static std::string CellXml(const Cell& cell) {
    const char* style = cell.kind == Cell::kDate      ? "ceDate"
                        : cell.look == Look::kLabel   ? "ceLabel"
                        : cell.look == Look::kHeading ? "ceHeading"
                                                      : nullptr;
    std::string xml = "<table:table-cell";
    if (style) xml += std::string(" table:style-name=\"") + style + "\"";
    switch (cell.kind) {
      case Cell::kText:
        xml += " office:value-type=\"string\">";
        break;
      case Cell::kNumber:
        xml += " office:value-type=\"float\" office:value=\"" + cell.value + "\">";
        break;
      case Cell::kDate:
        xml += " office:value-type=\"date\" office:date-value=\"" + cell.value + "\">";
        break;
    }
    return xml + "<text:p>" + Escape(cell.text) + "</text:p></table:table-cell>";
  }

  std::string name_;
  // Keyed by row, then column. Table() relies on the ordered maps to find the last row and column
  // through rbegin() and to walk cells left to right.
  std::map<int, std::map<int, Cell>> cells_;
  std::map<int, double> widths_, heights_;
  int freeze_rows_ = 0, freeze_columns_ = 0;
};

// Owns its sheets in creation order. Each sheet is held through unique_ptr, so the references
// Sheet() returns stay valid while more sheets are added.
class OdsBookOut : public BookOut {
 public:
  explicit OdsBookOut(std::string path) : path_(std::move(path)) {}

  SheetOut& Sheet(const std::string& name) override {
    sheets_.push_back(std::make_unique<OdsSheet>(name));
    return *sheets_.back();
  }

  // Turns a width into a column style name. Equal formatted strings share one name, and names are
  // numbered in the order they first appear. For example, 10 characters give floor(75) / 96 × 2.54
  // = "1.984cm" → "co1", and the default 8.43 gives floor(64.01) = 64 → "1.693cm".
  void Close() override {
    std::map<std::string, std::string> column_styles, row_styles;  // width or height -> name
    auto width_style = [&](double chars) {
      // A column of N characters of the default font is N × 7 + 5 pixels at 96 per inch.
      const std::string width = Format("%.3fcm", std::floor(chars * 7 + 5) / 96 * 2.54);
      auto [it, added] =
          column_styles.emplace(width, "co" + std::to_string(column_styles.size() + 1));
      return it->second;
    };
    // For example, 60 points gives "60.00pt"; every row with that height shares one "roN" name.
    auto height_style = [&](double points) {
      const std::string height = Format("%.2fpt", points);
      auto [it, added] = row_styles.emplace(height, "ro" + std::to_string(row_styles.size() + 1));
      return it->second;
    };
    std::string tables, settings;
    // Tables must be rendered before `styles` is built, because rendering them is what fills
    // column_styles and row_styles.
    for (const auto& sheet : sheets_) {
      tables += sheet->Table(width_style, height_style);
      settings += sheet->Settings();
    }
    // Fixed styles: date style N1 is day.month.year with long parts, and the label and heading
    // cell styles use the same background colours, wrap and top alignment as the .xlsx formats.
    std::string styles =
        "<number:date-style style:name=\"N1\"><number:day number:style=\"long\"/>"
        "<number:text>.</number:text><number:month number:style=\"long\"/>"
        "<number:text>.</number:text><number:year number:style=\"long\"/></number:date-style>"
        "<style:style style:name=\"ceDate\" style:family=\"table-cell\" "
        "style:parent-style-name=\"Default\" style:data-style-name=\"N1\"/>"
        "<style:style style:name=\"ceLabel\" style:family=\"table-cell\" "
        "style:parent-style-name=\"Default\"><style:table-cell-properties "
        "fo:background-color=\"#e8eef7\" fo:wrap-option=\"wrap\" style:vertical-align=\"top\"/>"
        "<style:text-properties fo:font-weight=\"bold\"/></style:style>"
        "<style:style style:name=\"ceHeading\" style:family=\"table-cell\" "
        "style:parent-style-name=\"Default\"><style:table-cell-properties "
        "fo:background-color=\"#fff2cc\" fo:wrap-option=\"wrap\" "
        "style:vertical-align=\"top\"/></style:style>";
    // Emitted in the order of the width strings, not the style numbers. This is harmless, because
    // the names are referenced only by their text.
    for (const auto& [width, name] : column_styles)
      styles += "<style:style style:name=\"" + name +
                "\" style:family=\"table-column\"><style:table-column-properties "
                "fo:break-before=\"auto\" style:column-width=\"" +
                width + "\"/></style:style>";
    for (const auto& [height, name] : row_styles)
      styles += "<style:style style:name=\"" + name +
                "\" style:family=\"table-row\"><style:table-row-properties style:row-height=\"" +
                height + "\" style:use-optimal-row-height=\"false\"/></style:style>";

    // One namespace list is shared by content.xml and settings.xml; settings.xml uses only the
    // office and config prefixes from it.
    const std::string namespaces =
        " xmlns:office=\"" + kNs + "office:1.0\" xmlns:style=\"" + kNs +
        "style:1.0\" xmlns:text=\"" + kNs + "text:1.0\" xmlns:table=\"" + kNs +
        "table:1.0\" xmlns:number=\"" + kNs + "datastyle:1.0\" xmlns:fo=\"" + kNs +
        "xsl-fo-compatible:1.0\" xmlns:config=\"" + kNs + "config:1.0\" office:version=\"1.2\"";
    const std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content" + namespaces +
        "><office:automatic-styles>" + styles +
        "</office:automatic-styles><office:body><office:spreadsheet>" + tables +
        "</office:spreadsheet></office:body></office:document-content>";
    const std::string settings_xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-settings" + namespaces +
        "><office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
        "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
        "<config:config-item config:name=\"ViewId\" config:type=\"string\">view1"
        "</config:config-item>"
        "<config:config-item-map-named config:name=\"Tables\">" +
        settings +
        "</config:config-item-map-named></config:config-item-map-entry>"
        "</config:config-item-map-indexed></config:config-item-set></office:settings>"
        "</office:document-settings>";
    const std::string manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest xmlns:manifest=\"" + kNs +
        "manifest:1.0\" manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
        "manifest:version=\"1.2\" manifest:media-type=\"" +
        kMimetype +
        "\"/><manifest:file-entry manifest:full-path=\"content.xml\" "
        "manifest:media-type=\"text/xml\"/><manifest:file-entry "
        "manifest:full-path=\"settings.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    // The mimetype goes first, so that it is the archive's first entry.
    Write({{"mimetype", kMimetype},
           {"content.xml", content},
           {"settings.xml", settings_xml},
           {"META-INF/manifest.xml", manifest}});
  }

 private:
  // Creates the file, or truncates an existing one. The buffers are not freed by libzip (freep is
  // 0), and their data is read only when zip_close writes the archive, so `entries` must outlive
  // the whole call, as it does here.
  void Write(const std::vector<std::pair<std::string, std::string>>& entries) const {
    int error = 0;
    zip_t* zip = zip_open(path_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) throw ETemplateWrite("не удалось создать файл");
    for (const auto& [name, data] : entries) {
      zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
      const zip_int64_t index =
          source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
      // The mimetype is stored, uncompressed, so that it can be read at a fixed offset.
      if (index < 0 ||
          zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                   name == "mimetype" ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0) {
        // A source belongs to the archive once zip_file_add succeeds, so it is freed here only
        // when adding failed.
        if (source && index < 0) zip_source_free(source);
        // The message is copied first because zip_discard frees the archive that holds it.
        const std::string message = zip_strerror(zip);
        zip_discard(zip);
        throw ETemplateWrite(message);
      }
    }
    // zip_close is where the archive is actually compressed and written. On failure it is
    // discarded, so no half-written archive is kept.
    if (zip_close(zip) != 0) {
      const std::string message = zip_strerror(zip);
      zip_discard(zip);
      throw ETemplateWrite(message);
    }
  }

  std::string path_;
  std::vector<std::unique_ptr<OdsSheet>> sheets_;
};

}  // namespace

// Nothing touches `path` until Close().
std::unique_ptr<BookOut> OpenOdsBook(const std::string& path) {
  return std::make_unique<OdsBookOut>(path);
}

}  // namespace certfill
