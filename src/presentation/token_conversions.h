// Conversions around the text token form (presentation/text_tokens.h). All
// four are pure functions of their text, report nothing and accept any bytes:
// a damaged or truncated token is carried over or cut at the end of the text,
// never read past it.
#pragma once

#include <string>

// Rewrites texts stored in the older token form (marker and code, no length
// byte) into the current form. Texts without any 0x01 come back unchanged.
std::string UpgradeOldTextTokens(std::string text);

// Plain text for uses that need characters, not tokens (file names, string
// operations, CSV files, downloads): argument-less tokens are written back as
// their escape texts (the literal backslash as one "\"), the size, position,
// icon, edge and shadow tokens (length byte 5) are removed, all other tokens
// (colour, speed, font type, line spacing, narrowing) stay.
std::string TokensToEscapeText(std::string text);

// TokensToEscapeText, then every line feed written as the two characters "\n".
std::string TokensToEditText(std::string text);

// Every literal-backslash token written as one "\"; everything else unchanged.
std::string RestoreLiteralBackslashes(std::string text);
