#pragma once
// The library's diagnostic report: class-and-method messages such as
// "RKBuffer::AllocateImage : Unable to allocate image for buffer!".

#if defined(__GNUC__)
#define RK_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define RK_PRINTF_LIKE(fmt, args)
#endif

// Silent unless the environment variable CLACKTON_TRACE is set; then the
// message goes to standard error. There is no log file.
void RKReportError(const char* format, ...) RK_PRINTF_LIKE(1, 2);
