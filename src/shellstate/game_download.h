// The single HTTP download job, shared by the main thread and its worker.
#pragma once

// Once per frame: takes the result of a finished download.
void PollDownload();
// Cancels a running download and waits for its worker.
void StopDownload();
