// The program never calls this: tests count the game files left open to catch a leaked handle.
#pragma once

int CountOpenGameFiles();
