#pragma once

namespace mivoratest {

/// True inside the child process that `spustBezKlicenky` starts.
bool jsmeBezKlicenky();

/// Runs the current test again in a child process whose session bus does
/// not exist, so the keychain refuses every save, and expects it to pass.
/// The test's body checks `jsmeBezKlicenky()` to do its real work there.
void spustBezKlicenky();

} // namespace mivoratest
