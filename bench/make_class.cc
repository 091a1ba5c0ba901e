// Writes the benchmarks' workbook: a class of N fictional pupils (1–40) with every column the
// pages read filled.  make_class OUT.xlsx [N]
#include <cstdlib>
#include <iostream>

#include "app/workbook/template_writer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: make_class OUT.xlsx [N]\n";
    return 2;
  }
  certfill::WriteTemplateWorkbook(argv[1], argc > 2 ? std::atoi(argv[2]) : 40);
  return 0;
}
