#pragma once

#include <QString>

/// One inhibitor a fake desktop service handed out, and whether its holder
/// gave it back the way that service expects.
struct InhibitRecord {
    QString application;
    QString reason;
    quint32 flags = 0;
    /// The portal's request object path, or the cookie as text.
    QString handle;
    bool released = false;
};
