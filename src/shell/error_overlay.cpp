#include "shell/error_overlay.h"

#include <cstdio>

// Early form: reports go to standard error until the overlay is drawn on screen.
void ShowErrorOverlay(int, std::string l1, std::string l2, std::string l3) {
  std::fprintf(stderr, "error: %s\n%s\n%s\n--------------------\n", l1.c_str(), l2.c_str(), l3.c_str());
}

void FormatErrorLocation(std::string& out) { out.clear(); }
