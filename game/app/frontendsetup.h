#pragma once
// Puts the front end together: the core's calls to the table view, the
// play screen, the menu shell and network play go to their routines, and
// the play screen hears of the camera's view changes. Once at start-up
// (again does no harm).

void InstallFrontEnd();
