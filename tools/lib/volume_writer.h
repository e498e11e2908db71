#pragma once
// Writes .rkv volumes: the packer's core, also used by tests to make volumes
// in memory or on disk.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace writers {

struct VolumeMember {
    std::string name; // stored as given; looked up without regard to case
    std::string data;
};

// The name hash's parameters stored in the header.
struct VolumeHashKey {
    std::uint8_t indexBytes[4] = {0, 1, 2, 3};
    std::uint8_t weights[24] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

struct VolumeOptions {
    // Below 2000 member names have 13-byte fields, else 24.
    std::uint16_t version = 2000;
    // Members start here, or right behind the directory when that is later.
    std::uint32_t dataStart = 0;
    // Given: used as it is, even when members then share a hash (tests make
    // collisions so). Absent: chosen so that every member's hash is unique.
    std::optional<VolumeHashKey> key;
};

// Finds index bytes and weights under which no two names share a hash: all
// ones with 0, 1, 2, 3 first, then a fixed pseudo-random sequence, so the
// choice is the same on every run. False when none is found.
bool ChooseHashKey(const std::vector<std::string>& names, VolumeHashKey* key);

// The archive's bytes, members in the order given. Fails with a message on
// an empty, too long, duplicate (without regard to case) or unhashable name,
// or when no collision-free key is found.
bool EncodeVolume(const std::vector<VolumeMember>& members, const VolumeOptions& options, std::string* bytes,
    std::string* error);

// EncodeVolume, then written atomically to a host path.
bool WriteVolume(const std::string& hostPath, const std::vector<VolumeMember>& members,
    const VolumeOptions& options, std::string* error);

// The member name of an input file: its last path component only.
std::string MemberNameFromPath(const std::string& hostPath);

// The packer: each input (host path) becomes a member named by its last
// component, in the order given, in a version-2000 volume at outHostPath.
bool PackFiles(const std::string& outHostPath, const std::vector<std::string>& inputs, std::string* error);

} // namespace writers
