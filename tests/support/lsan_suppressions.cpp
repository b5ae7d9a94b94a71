// fontconfig keeps its configuration and font cache for the life of the process
// (cairo loads it once for the first font); that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
