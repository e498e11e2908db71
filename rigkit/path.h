#pragma once
// The library's path functions over old-form paths (drive letter,
// backslashes), and the split of the program's command line.

#include <cstdint>

// Makes path the current directory. When that fails and path ends in a file
// name (its last '.' after its last backslash), the file's folder is made
// current instead. Answers whether either worked; a null path answers false.
bool RKSetCurrentDir(const char* path);

// Splits line into words and keeps them until the next split; answers the
// number of words. Words are separated by spaces only; a double quote opens
// a part, blanks included, that runs to the next double quote (or the end),
// the quotes themselves dropped. A null or empty line gives no words.
int RKSplitCommandLine(const char* line);
// The number of words of the last split.
int RKGetArgCount();
// The words of the last split, followed by a null entry. Never null: before
// any split, or when memory ran out, it is an empty list.
const char* const* RKGetArgs();
