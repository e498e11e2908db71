// The process entry: the game's hooks handed to the library, and the command
// line joined back into one text, the way the library's entry expects it
// (words with blanks quoted).
#include "game/app/app.h"
#include "rigkit/window.h"

#include <string>

int main(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (!line.empty())
            line += ' ';
        if (word.empty() || word.find(' ') != std::string::npos)
            line += '"' + word + '"';
        else
            line += word;
    }
    RKSetAppHooks({AppMain, AppShutdown, HandleAppCommand});
    return WinMain(0, 0, line.c_str(), 1);
}
