/*
 * Turns a PrintJob into lp's argument list, and checks files for the PDF header before they are
 * sent.
 */
#include "app/print_job.h"

#include <fstream>

namespace certfill {

std::vector<std::string> LpArguments(const PrintJob& job) {
  std::vector<std::string> args = {"-n", std::to_string(job.copies)};
  if (!job.printer.empty()) args.insert(args.end(), {"-d", job.printer});
  if (!job.pages.empty()) args.insert(args.end(), {"-P", job.pages});
  if (!job.title.empty()) args.insert(args.end(), {"-t", job.title});
  for (const char* option : {"print-scaling=none", "fit-to-page=false", "scaling=100"})
    args.insert(args.end(), {"-o", option});
  if (job.reverse) args.insert(args.end(), {"-o", "outputorder=reverse"});
  // The "--" ends lp's options, so a file name beginning with "-" is taken as a file.
  args.push_back("--");
  args.insert(args.end(), job.files.begin(), job.files.end());
  return args;
}

std::string FirstNonPdf(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    char head[5] = {};
    in.read(head, 5);
    // A file that cannot be opened or is shorter than five bytes fails the read and counts as not
    // a PDF.
    if (!in || std::string(head, 5) != "%PDF-") return file;
  }
  return {};
}

}  // namespace certfill
