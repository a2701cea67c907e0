// The program never calls this: the program-reset test compares the job with program load.
#pragma once

// Whether the job is as at program load: idle, no request, file or result
// remembered, its values and status at their first ones.
bool DownloadJobIsFresh();
