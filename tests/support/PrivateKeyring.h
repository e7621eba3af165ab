#pragma once

namespace mivoratest {

/// True inside the child process that `runInPrivateKeyring` starts.
bool inPrivateKeyring();

/// How the child's keyring starts.
enum class KeyringAtStart {
    unlocked,   // a gnome-keyring, unlocked
    notRunning, // none, and the bus cannot start one: the test starts it
};

/// Runs the current test again in a child process with a session bus, a
/// home and an unlocked gnome-keyring of its own, and expects it to pass.
/// For tests that lock or break the keyring, which must not touch the one
/// the other tests share. The test's body checks `inPrivateKeyring()` to do
/// its real work there.
void runInPrivateKeyring(KeyringAtStart start = KeyringAtStart::unlocked);

// In the child only: the keyring's life, as a user's session lives it.
/// Starts gnome-keyring, unlocked, and waits until it is on the bus.
[[nodiscard]] bool startKeyring();
/// Ends the running gnome-keyring and waits until it has left the bus.
[[nodiscard]] bool stopKeyring();
/// Locks the default keyring.
[[nodiscard]] bool lockKeyring();
/// Unlocks the default keyring with its password, as the unlock prompt does.
[[nodiscard]] bool unlockKeyring();

} // namespace mivoratest
