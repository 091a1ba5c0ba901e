// A print job of written PDF files for the print system (CUPS' lp): the files themselves are the
// job, at actual size (scaling off, never fitted to the page), so the job is small, vector and
// exact. The command line and the window build the same lp arguments here.
#pragma once

#include <string>
#include <vector>

namespace certfill {

struct PrintJob {
  std::vector<std::string> files;
  std::string printer;  // empty: the system's default printer
  int copies = 1;
  std::string pages;     // "1-3,5": a page is a pupil; empty: every page
  bool reverse = false;  // last page first: with numbered blanks the order decides who gets which
  std::string title;     // empty: lp names the job after the file
};

// lp's arguments, without the program's name.
std::vector<std::string> LpArguments(const PrintJob& job);

// The first of `files` that is not a readable PDF file, or an empty string.
std::string FirstNonPdf(const std::vector<std::string>& files);

}  // namespace certfill
