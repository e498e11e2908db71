#pragma once
// Whole-file helpers on host paths, shared by the layer's stores.

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The per-user folder for settings and run-time files:
// $CLACKTON_CONFIG_DIR, else $XDG_CONFIG_HOME/clackton, else ~/.config/clackton.
// Created on first use.
std::string UserConfigDir();

// Says on stderr, once for each folder, that the per-user folder cannot be
// written (errorNumber says why): the program goes on, but its settings will
// not be saved and the check for a running copy is off.
void WarnUserConfigDirUnwritable(const std::string& dir, int errorNumber);
// True for the errors of a folder that takes no new files (as opposed to a
// full disk or a broken file).
bool IsUnwritableFolderError(int errorNumber);

std::optional<std::string> ReadWholeFile(const std::string& hostPath);
// Writes through a temporary file beside the target and a rename, so a
// crash never leaves half a file behind.
bool WriteFileAtomic(const std::string& hostPath, std::string_view data);

} // namespace plat
