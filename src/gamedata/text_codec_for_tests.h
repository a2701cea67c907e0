// The program never calls this: tests check the code-page tables against the system's converter they are made from.
#pragma once

#include <string>
#include <string_view>

// ConvertCodePageToUtf8 through the system's converter alone, without the tables.
std::string ConvertCodePageToUtf8ByConverter(int codePage, std::string_view text);
