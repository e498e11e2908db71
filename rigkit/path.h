#pragma once
// The library's path functions over old-form paths (drive letter,
// backslashes), and the split of the program's command line.

#include <cstdint>

// Results of RKFullPath are at most this long (longer ones answer null).
inline constexpr std::uint32_t kRKFullPathMax = 256;
// Drive directories of RKGetDriveDir are at most this long; out holds one more.
inline constexpr std::uint32_t kRKDriveDirMax = 260;

// The path functions answering text use one static buffer each, overwritten
// by the next call; callers copy the text first.

// The full path of name relative to dir. A null or empty dir means "."; a dir
// whose last component holds a '.' names a file, and its folder is used. A
// name beginning with a backslash or a drive is made full by itself. A null
// or empty name gives dir with a trailing backslash. Null when the result
// would exceed kRKFullPathMax characters or the path cannot be formed.
const char* RKFullPath(const char* dir, const char* name);
// Pointer into path: its file-name part (the last component, when it holds a
// '.'), else the empty string at the path's end. Null for a null path.
const char* RKGetFileName(const char* path);
// Pointer to the last '.' of path's file-name part, else the empty string at
// the path's end. Null for a null path.
const char* RKGetExtension(const char* path);
// path without its file-name part (trailing separator kept); a path without
// one comes back whole. Null for a null path or one of 300 bytes or more.
const char* RKGetDirectory(const char* path);
// path relative to the folder base (null base = "."; a base ending in a file
// name stands for its folder): ".." for each folder to climb, then the rest.
// The full path of path when the two share no folder (another drive or
// server). Null for a null path or when either cannot be made full.
const char* RKMakeRelativePath(const char* base, const char* path);
// Copies the current directory of drive (either case; 0 the current drive)
// into out, which holds kRKDriveDirMax + 1 bytes. 1 on success, 0 when out is
// null or the drive has none.
int RKGetDriveDir(char drive, char* out);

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
