// rkvpack <out.rkv> <file>...: packs files into a volume, each member named
// by the last component of its path, in the order given.

#include "tools/lib/volume_writer.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: rkvpack <out.rkv> <file>...\n");
        return 1;
    }
    const std::vector<std::string> inputs(argv + 2, argv + argc);
    std::string error;
    if (!writers::PackFiles(argv[1], inputs, &error)) {
        std::fprintf(stderr, "rkvpack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
