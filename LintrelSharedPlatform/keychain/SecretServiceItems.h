#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace lintrel {

// What the Secret Service itself says about the item QtKeychain keeps for a
// service and an account, asked over D-Bus.
//
// QtKeychain's libsecret backend reports an item of a locked collection as
// missing when nobody unlocks it, so "not found" alone cannot tell a new
// machine from a locked keyring; the search below can. It also gives the
// items a label a person recognises in a keyring manager, which QtKeychain
// has no way to set.
class SecretServiceItems
{
public:
    enum class ItemState {
        absent,    // the service answered and has no such item
        locked,    // the item is there, in a locked collection
        unlocked,  // the item is there and readable
        noService, // no Secret Service on the session bus (another backend, or none)
        unknown,   // the service did not answer in time or refused the search
    };

    [[nodiscard]] static QCoro::Task<ItemState> state(QString service, QString account);

    // Sets the label of the unlocked items of that service and account;
    // false when there is none or the service refuses.
    [[nodiscard]] static QCoro::Task<bool> setLabel(QString service, QString account, QString label);
};

} // namespace lintrel
