#pragma once

namespace mivoratest {

/// True inside the child process that `runInNoKeychain` starts.
bool inNoKeychain();

/// Runs the current test again in a child process whose session bus does
/// not exist, so the keychain refuses every save, and expects it to pass.
/// The test's body checks `inNoKeychain()` to do its real work there.
void runInNoKeychain();

} // namespace mivoratest
