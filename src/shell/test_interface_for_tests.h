// The program never calls this: the program-reset test compares what the variables asked for with program load.
#pragma once

// Whether no variable's request is remembered (paths, dump frames, errors, a replay started).
bool TestInterfaceIsFresh();
