#pragma once

#include "MacHotkey.h"

#include <QObject>

/// One way the desktop tells us the voice shortcut was pressed while
/// another program has the keyboard: an X11 key grab, the XDG
/// GlobalShortcuts portal. (The D-Bus call and `mivora --voice` work
/// everywhere and need no source.)
class ShortcutSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Starts watching `zkratka` (replacing an earlier one). Answers whether
    /// this source can observe it; a source that cannot stays silent.
    virtual bool watch(const MacHotkey &zkratka) = 0;

Q_SIGNALS:
    /// A key press seen by a source that matches keys itself (the X11 grab):
    /// Qt key code, stored modifier bits, whether it is an automatic repeat.
    void keyPressed(int qtKey, quint64 modifikatory, bool opakovani);
    /// The shortcut was activated (a source that matches on its own, the portal).
    void activated();
    /// A source whose `watch` answered yes before it knew for sure (the
    /// portal binds asynchronously) found out that it cannot observe.
    void unavailable();
};
