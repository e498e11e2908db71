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

std::optional<std::string> ReadWholeFile(const std::string& hostPath);
// Writes through a temporary file beside the target and a rename, so a
// crash never leaves half a file behind.
bool WriteFileAtomic(const std::string& hostPath, std::string_view data);

} // namespace plat
