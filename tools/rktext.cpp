// The text-table compiler: rktext <formats table> <in.txt> <out.rkt>. The
// source form is described in tools/lib/text_compiler.h.

#include "tools/lib/text_compiler.h"

int main(int argc, char** argv)
{
    return writers::RunTextCompiler(argc, argv);
}
