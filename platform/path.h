#pragma once
// The program's view of the file system. Inside the game every path has the
// old form: a drive letter, backslashes, names matched without regard to case.
// Only this layer turns such a path into a host path.

#include <string>
#include <string_view>

namespace plat {

// The program folder as the game sees it: "C:" + the absolute host folder of
// the executable with backslashes, no trailing backslash ("C:\work\game").
std::string ProgramDir();
// The program file: ProgramDir() + "\Clackton.exe", so files named after the
// module (Clackton.ini) sit beside the program.
std::string ModuleFileName();
// Overrides the program folder (host path); tests point it at a temporary folder.
void SetProgramHostDir(const std::string& hostDir);

// The drive that stands for the CD, mapped to a host folder ("" unmaps).
// The CD drive is D: unless changed; C: (the host root) cannot be the CD.
void SetCdDrive(char letter, const std::string& hostFolder);
char CdDriveLetter();

// The current directory in the old form ("C:\work\game").
std::string GetCurrentDir();
// Makes an old-form folder current; false when it is not an existing folder.
bool SetCurrentDir(std::string_view path);
// The current directory of a drive (letter in either case, 0 for the current
// drive). Only the current drive has one; other drives answer "".
std::string GetDriveCurrentDir(char letter);

// Turns an old-form path (absolute, drive-relative "\x", or relative to the
// current directory) into a host path. Each component that does not exist as
// written is matched without regard to case in its folder; components that
// match nothing are kept as given (so new files keep their case). "." and
// ".." are folded, never above the drive root. Answers "" when the path cannot
// be mapped (an unmapped drive, an empty path, a NUL byte, over 4096 bytes).
std::string ToHostPath(std::string_view path);

// The full old form of a path, folded and joined with the current directory
// like ToHostPath but without looking at the disk (case kept as given). Answers
// "" for the paths ToHostPath refuses outright (empty, NUL, too long).
std::string FullPath(std::string_view path);

// The old form of an absolute host path ("/a/b" -> "C:\a\b").
std::string ToDosPath(std::string_view hostPath);

} // namespace plat
