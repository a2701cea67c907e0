// The program never calls this: the program-reset test checks that the failures already told are forgotten.
#pragma once

// The causes of a failed "Game.ini" write already told the player, one bit each.
unsigned GameIniFailuresSaid();
