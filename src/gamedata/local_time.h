// Local calendar time as the file searches report it.
#pragma once

#include <time.h>

// year, month, day, hour, minute, second of `t` in local time; `out` is left
// as it is when the time cannot be converted.
inline void FillLocalTime(time_t t, int out[6]) {
  struct tm tmv;
  if (!localtime_r(&t, &tmv)) return;
  out[0] = tmv.tm_year + 1900;
  out[1] = tmv.tm_mon + 1;
  out[2] = tmv.tm_mday;
  out[3] = tmv.tm_hour;
  out[4] = tmv.tm_min;
  out[5] = tmv.tm_sec;
}
