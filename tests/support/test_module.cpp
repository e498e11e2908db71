// A tiny loadable module for the module loader's tests.

extern "C" int TestModuleAnswer()
{
    return 42;
}
