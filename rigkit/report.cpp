/*
 * Formats a message and prints it as one line.
 */
#include "rigkit/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void RKReportError(const char* format, ...)
{
    // Looked up once, at the first call; later changes to the environment go unnoticed.
    static const bool enabled = std::getenv("CLACKTON_TRACE") != nullptr;
    if (!enabled || !format)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", text);
}
