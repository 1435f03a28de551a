// Running a piece of a test where writing is refused as it is to an ordinary
// user: the tests often run as root, whom no permission bit stops.
#pragma once
#include <functional>
#include <string>
#include <vector>

// Runs `work` in a child process: as the user nobody when the tests run as
// root, else as the same user. Every directory the work needs must be open to
// others (the fixture's temporary directory is made 0700: open it first). The
// child's screen comes back as its 25 rows of CP437 bytes; a key script that
// runs out ends the work. false when the child could not run or did not end
// normally.
bool runUnprivileged(const std::function<void()>& work, std::vector<std::string>& screen);
