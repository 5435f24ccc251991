// What the user does while a scenario waits, the one part that differs by platform: on
// Windows another thread acts as the user; on the stand-in its test control does.
#pragma once

#include "skeleton/platform.h"

namespace Contract {

// The platform the contract runs on, for its report.
const char* PlatformName();
bool OnStandin();

// The next message box is closed with OK after about this long; its modal loop runs meanwhile.
void CloseNextBoxAfter(DWORD milliseconds);

// The user brings another top-level window in front (on Windows one of the user's own,
// shown and activated; on the stand-in another program's), and later closes it again.
void BringAnotherWindowForward();
void CloseAnotherWindow();

}  // namespace Contract
