#pragma once
// Puts the front end together: the core's calls to the table view, the
// play screen, the menu shell and network play go to their routines, and
// the play screen installs in the view what the view asks of it (view and
// display changes, the aim, the cue's picture). Once at start-up (again
// does no harm).

void InstallFrontEnd();
