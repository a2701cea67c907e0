// The window images of the system database (type 10): row 0 the message
// window's wait cursor, row 1 the choice frame, row 2 the choice cursor.
#pragma once

#include <string>

// The image's file name; a database without the row or item (a made-up game)
// reads as no image, without the access report.
std::string WindowImageName(int record);
// The image's pattern count, at least 1.
int WindowImagePatterns(int record);
