// The keys that a test script types, as the console reads them: an extended key
// (arrows, F keys, Alt letters) as key::ext of its scan code, Ctrl with a
// letter as its control code. A test file says `using namespace typed;`.
#pragma once
#include "console/keys.h"

namespace typed {
using key::ext;
constexpr int Up = ext(key::Up), Down = ext(key::Down), PgUp = ext(key::PgUp), PgDn = ext(key::PgDn),
              Home = ext(key::Home), End = ext(key::End), Left = ext(key::Left), Right = ext(key::Right),
              Ins = ext(key::Ins), Del = ext(key::Del), F1 = ext(key::F1), F2 = ext(key::F2), F3 = ext(key::F3);
constexpr int AltR = ext(key::AltR), AltT = ext(key::AltT), AltI = ext(key::AltI), AltP = ext(key::AltP),
              AltD = ext(key::AltD), AltF = ext(key::AltF), AltC = ext(key::AltC), AltM = ext(key::AltM),
              AltSlash = ext(key::AltSlash);
constexpr int Bs = key::Backspace, Enter = key::Enter, Esc = key::Esc;
constexpr int CtrlD = key::ctrl('D'), CtrlF = key::ctrl('F'), CtrlS = key::ctrl('S'), CtrlT = key::ctrl('T'),
              CtrlY = key::ctrl('Y');
}  // namespace typed
