// Linked into cmdpanel in the sanitizer build only. Qt's X11 platform opens
// a D-Bus connection, and libdbus keeps one buffer until the process ends;
// LeakSanitizer would report it at every exit. Only that library is named.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
