// The program never calls this: the program-reset test compares the report's state with program load.
#pragma once

// Whether no character is noted and the report has not been given in this run.
bool MissingFontReportIsFresh();
