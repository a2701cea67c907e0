// libjpeg's fatal errors for the JPEG reader and writer: its error handler
// must not return, so it jumps back to the caller's setjmp point.
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

inline void JpegFail(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
