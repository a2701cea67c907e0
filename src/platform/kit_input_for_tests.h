// The program never calls these: tests use them to play many input scripts in one process.
#pragma once

// The input half back to its state at program start, without restarting the
// rest of the kit: no script, nothing held, the pointer unplaced, the frame
// count at 0. For callers that play many scripts in one process, where a
// whole kit restart per script would cost more than the scripts themselves.
// (ResetKit puts the input back with the rest of the kit.)
void ResetKitInput();
