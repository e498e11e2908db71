// The interface compiler: rkicompile <layout> <out.rki>. The layout form is
// described in tools/lib/interface_compiler.h.

#include "tools/lib/interface_compiler.h"

int main(int argc, char** argv)
{
    return writers::RunInterfaceCompiler(argc, argv);
}
