#include "game/core/catalogue.h"

#include <map>
#include <string>

namespace {

// Names a test gave; the catalogue itself is empty until it is built from
// the game volumes.
std::map<std::int32_t, std::string>& TestNames()
{
    static std::map<std::int32_t, std::string> names;
    return names;
}

} // namespace

// A stand-in until the catalogue lands: with no games found, no id has a
// long name, except those a test set.
const char* GetGameLongName(std::int32_t id)
{
    const auto it = TestNames().find(id);
    return it == TestNames().end() ? nullptr : it->second.c_str();
}

void SetGameLongNameForTest(std::int32_t id, const char* longName)
{
    if (longName)
        TestNames()[id] = longName;
    else
        TestNames().erase(id);
}

void ClearGameLongNamesForTest()
{
    TestNames().clear();
}
