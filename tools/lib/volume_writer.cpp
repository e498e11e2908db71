/*
 * Packs named byte strings into one volume image and can write it to the host. The path runs from
 * input files to a member list, then to the encoder, and reaches the disk only once the whole
 * image exists in memory. The encoder checks names first, settles the hash key, bounds the total
 * size, and then lays out header, directory and members. Hashes, directory entries and member
 * bodies all follow the order of the member list, so one index links them.
 */
#include "tools/lib/volume_writer.h"

#include "platform/hostfs.h"
#include "rigkit/volume.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace writers {

namespace {

// Bounds the search, so a set of names that no candidate key separates ends in a failure instead
// of an endless loop.
constexpr std::uint32_t kMaxTries = 200000;
// Must not be zero: the shifts and XORs of NextRandom would then return zero for ever.
constexpr std::uint32_t kSearchSeed = 0x2545F491u;
// Offsets and sizes travel as int in the program's file object.
constexpr std::uint64_t kMaxVolumeBytes = 0x7FFFFFFFu;

// Low byte first whatever the host's byte order: 2000 (0x07D0) is stored as D0 07.
void PutU16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// Overwrites four bytes that must already exist in out; it never grows the string. EncodeVolume
// uses it to fill directory entries reserved earlier.
void SetU32(std::string& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// Folds ASCII letters only, independent of the locale; bytes above 0x7F stay as they are.
std::string Upper(const std::string& s)
{
    std::string out = s;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// Hashes with the program's own function, so the packer and the reader can
// never disagree.
std::vector<std::uint32_t> HashAll(const std::vector<std::string>& names, const VolumeHashKey& key)
{
    RKVolume volume;
    // The byte counts come from the key's arrays, so the volume's arrays must be at least that
    // long.
    std::memcpy(volume.m_indexBytes, key.indexBytes, sizeof key.indexBytes);
    std::memcpy(volume.m_weights, key.weights, sizeof key.weights);
    std::vector<std::uint32_t> hashes;
    hashes.reserve(names.size());
    for (const std::string& name : names) {
        hashes.push_back(volume.HashName(name.c_str()));
    }
    return hashes;
}

// Takes a copy on purpose: sorting brings equal hashes side by side, while the caller's list must
// keep its member order. An empty list counts as distinct.
bool AllDistinct(std::vector<std::uint32_t> hashes)
{
    std::sort(hashes.begin(), hashes.end());
    return std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end();
}

std::uint32_t NextRandom(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

bool CheckNames(const std::vector<VolumeMember>& members, std::uint32_t field, std::string* error)
{
    std::vector<std::string> seen;
    for (const VolumeMember& m : members) {
        if (m.name.empty()) {
            *error = "a member name is empty";
            return false;
        }
        // The field also holds at least one closing zero, so a 13-byte field takes names of up to
        // 12 characters.
        if (m.name.size() >= field) {
            *error
                = "member name '" + m.name + "' is longer than " + std::to_string(field - 1) + " characters";
            return false;
        }
        // The explicit length 4 keeps the zero byte in the set; without it the string would end
        // after '|'. A zero inside a name would also cut it short in HashAll, which passes a C
        // string.
        if (m.name.find_first_of(std::string("\\:|\0", 4)) != std::string::npos) {
            *error = "member name '" + m.name + "' holds a separator ('\\', ':' or '|') or a zero";
            return false;
        }
        const std::string upper = Upper(m.name);
        if (std::find(seen.begin(), seen.end(), upper) != seen.end()) {
            *error = "member name '" + m.name + "' appears twice (case is ignored)";
            return false;
        }
        seen.push_back(upper);
    }
    return true;
}

} // namespace

// Writes *key only on success. Names that are identical can never be separated, which is why
// EncodeVolume refuses duplicates before calling this.
bool ChooseHashKey(const std::vector<std::string>& names, VolumeHashKey* key)
{
    VolumeHashKey candidate;
    if (AllDistinct(HashAll(names, candidate))) {
        *key = candidate;
        return true;
    }
    std::uint32_t state = kSearchSeed;
    for (std::uint32_t attempt = 0; attempt < kMaxTries; ++attempt) {
        // Each attempt draws the index bytes and then the weights from one running state. Changing
        // this order or the seed changes the keys chosen, and so the bytes of the volumes.
        for (std::uint8_t& index : candidate.indexBytes) {
            // The remainder keeps the index inside the name buffer, the same range EncodeVolume
            // demands of a key given by the caller.
            index = static_cast<std::uint8_t>(NextRandom(state) % kRKVolumeNameBuffer);
        }
        for (std::uint8_t& weight : candidate.weights) {
            // Gives 1 to 255, never 0: a draw of 255 leaves remainder 0 and becomes 1.
            weight = static_cast<std::uint8_t>(1 + NextRandom(state) % 255);
        }
        if (AllDistinct(HashAll(names, candidate))) {
            *key = candidate;
            return true;
        }
    }
    return false;
}

// Assigns *bytes only at the very end, so a failure leaves the caller's string as it was. A null
// error pointer is allowed.
bool EncodeVolume(const std::vector<VolumeMember>& members, const VolumeOptions& options, std::string* bytes,
    std::string* error)
{
    std::string scratch;
    if (error == nullptr) {
        error = &scratch;
    }
    if (options.version > kRKVolumeMaxVersion) {
        *error = "volume version above " + std::to_string(kRKVolumeMaxVersion);
        return false;
    }
    // The header stores the member count in 16 bits, so a larger count would wrap.
    if (members.size() > 0xFFFF) {
        *error = "more than 65535 members";
        return false;
    }
    const std::uint32_t field
        = options.version < kRKVolumeLongNameVersion ? kRKVolumeShortNameField : kRKVolumeLongNameField;
    if (!CheckNames(members, field, error)) {
        return false;
    }

    std::vector<std::string> names;
    for (const VolumeMember& m : members) {
        names.push_back(m.name);
    }
    VolumeHashKey key;
    if (options.key) {
        key = *options.key;
        for (std::uint8_t index : key.indexBytes) {
            if (index >= kRKVolumeNameBuffer) {
                *error = "index byte out of range";
                return false;
            }
        }
    } else if (!ChooseHashKey(names, &key)) {
        *error = "no index bytes and weights give every member its own hash";
        return false;
    }
    const std::vector<std::uint32_t> hashes = HashAll(names, key);
    if (!options.key && !AllDistinct(hashes)) {
        *error = "members share a hash";
        return false;
    }

    // Summed in 64 bits so that the limit check itself cannot wrap. The maximum mirrors the
    // padding below: members begin at dataStart or right after the directory, whichever is later.
    std::uint64_t total
        = kRKVolumeHeaderSize + static_cast<std::uint64_t>(kRKVolumeEntrySize) * members.size();
    total = std::max<std::uint64_t>(total, options.dataStart);
    for (const VolumeMember& m : members) {
        total += field + 4 + static_cast<std::uint64_t>(m.data.size());
    }
    if (total > kMaxVolumeBytes) {
        *error = "volume larger than 2 GB";
        return false;
    }

    std::string out;
    out.reserve(static_cast<std::size_t>(total));
    out.append("RKVolume", 8);
    out.push_back('\0');
    PutU16(out, options.version);
    PutU16(out, static_cast<std::uint16_t>(members.size()));
    for (std::uint8_t index : key.indexBytes) {
        out.push_back(static_cast<char>(index));
    }
    for (std::uint8_t weight : key.weights) {
        out.push_back(static_cast<char>(weight));
    }
    // Entries are reserved as zeros here and filled in the loop below, since a member's offset is
    // known only when the output has grown to it.
    const std::size_t directory = out.size();
    out.append(kRKVolumeEntrySize * members.size(), '\0');
    if (out.size() < options.dataStart) {
        out.append(options.dataStart - out.size(), '\0');
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        const VolumeMember& m = members[i];
        SetU32(out, directory + i * kRKVolumeEntrySize, hashes[i]);
        // Must be taken before the name is appended: the offset points at the name field, not at
        // the data. With a 24-byte field, the size follows at offset + 24 and the data at offset +
        // 28.
        SetU32(out, directory + i * kRKVolumeEntrySize + 4, static_cast<std::uint32_t>(out.size()));
        std::string nameField = m.name;
        nameField.resize(field, '\0');
        out += nameField;
        PutU32(out, static_cast<std::uint32_t>(m.data.size()));
        out += m.data;
    }
    *bytes = std::move(out);
    return true;
}

bool WriteVolume(const std::string& hostPath, const std::vector<VolumeMember>& members,
    const VolumeOptions& options, std::string* error)
{
    std::string scratch;
    if (error == nullptr) {
        error = &scratch;
    }
    std::string bytes;
    if (!EncodeVolume(members, options, &bytes, error)) {
        return false;
    }
    if (!plat::WriteFileAtomic(hostPath, bytes)) {
        *error = "cannot write " + hostPath;
        return false;
    }
    return true;
}

std::string MemberNameFromPath(const std::string& hostPath)
{
    // A path without a slash is used whole. One ending in a slash gives an empty name, which
    // CheckNames refuses later.
    const std::size_t slash = hostPath.find_last_of('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

bool PackFiles(const std::string& outHostPath, const std::vector<std::string>& inputs, std::string* error)
{
    std::string scratch;
    if (error == nullptr) {
        error = &scratch;
    }
    // All inputs are read before anything is written, so an unreadable one leaves the output
    // untouched. Inputs such as a/x.txt and b/X.txt clash, because only the last component counts.
    std::vector<VolumeMember> members;
    for (const std::string& input : inputs) {
        std::optional<std::string> data = plat::ReadWholeFile(input);
        if (!data) {
            *error = "cannot read " + input;
            return false;
        }
        members.push_back({MemberNameFromPath(input), std::move(*data)});
    }
    return WriteVolume(outHostPath, members, VolumeOptions{}, error);
}

} // namespace writers
