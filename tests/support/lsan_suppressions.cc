// Process-lifetime allocations of libraries that LeakSanitizer reports as leaks in every test
// program that uses them: fontconfig's configuration (nobody calls FcFini), glibc's copy of
// LOCPATH that setlocale keeps, and Qt's gesture and PDF-rendering threads that live until exit.
// Only read in sanitizer builds; compiled into each test program so it is always linked.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:__argz_add_sep\n"
         "leak:libQt6Core.so\n"
         "leak:libQt6Widgets.so\n"
         "leak:libQt6Pdf.so\n";
}
