#pragma once
// The eight-ball table of the built program folder, loaded the way a match
// loads it, and the scenes the table tests and the physics benchmarks play
// on it.

#include <cstdint>
#include <string>

namespace testsupport {

// Copies the eight-ball game of the built program folder gameDir (its
// volume, its data folder and its rules plug-in) into programDir, so a test
// can run a program folder of its own (without view images).
void InstallEightBall(const std::string& gameDir, const std::string& programDir);

// Mounts the game's volume of the program folder gameDir (a host path) and
// reads the table's geometry and maps; false when any of it is missing.
bool LoadEightBallTable(const std::string& gameDir);
// Lets go of the table as a match's end does: the table view's state built
// from it (ResetTableView), its pictures, its geometry and its volume.
void UnloadEightBallTable();

// A two-player eight-ball match on the loaded table: the game's data folder
// and rules texts, the players "Ann" and "Ben", a rack drawn from seed, and
// the match record with the host services and the built plug-in bound (the
// rack itself is left to the state machine). False when any of it is
// missing.
bool StartEightBallMatch(const std::string& gameDir, std::uint32_t seed);
// Frees what StartEightBallMatch made, the flashes and explosions of the
// match included, and leaves an empty record.
void EndEightBallMatch();

// All sixteen balls on their rack places, the small drift of a fresh rack
// drawn from seed; nothing moves but that drift.
void RackBalls(std::uint32_t seed);
// The break: the cue ball driven at the rack's apex at full speed.
void StartBreak();
// Runs logic frames one at a time until no ball moves; the frames run, or
// limit + 1 when the balls were still moving.
int RunUntilRest(int limit);
// Every ball's state that the physics decides, hashed bit for bit.
std::uint64_t BallStateHash();

} // namespace testsupport
