// A tiny library in the plug-ins' folder that lacks ConfigureLogic.
extern "C" int NotTheRulesExport()
{
    return 7;
}
