#pragma once

namespace mivoratest {

/// True inside the child process that `runInPrivateKeyring` starts.
bool inPrivateKeyring();

/// Runs the current test again in a child process with a session bus, a
/// home and an unlocked gnome-keyring of its own, and expects it to pass.
/// For tests that lock or break the keyring, which must not touch the one
/// the other tests share. The test's body checks `inPrivateKeyring()` to do
/// its real work there.
void runInPrivateKeyring();

} // namespace mivoratest
