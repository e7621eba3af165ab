#pragma once

#include <QAccessible>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

namespace mivoratest {

/// Finds what a screen reader finds in a window, and presses it the way a
/// screen reader does.
class AccessibleUi
{
public:
    /// Every visible accessible object in `window` named `name`.
    static QList<QAccessibleInterface *> all(QQuickWindow *window, const QString &name)
    {
        QList<QAccessibleInterface *> found;
        collect(QAccessible::queryAccessibleInterface(window), name, found);
        return found;
    }

    static QAccessibleInterface *first(QQuickWindow *window, const QString &name)
    {
        const QList<QAccessibleInterface *> found = all(window, name);
        return found.isEmpty() ? nullptr : found.first();
    }

    /// Presses what is named `name`; false when nothing by that name can be pressed.
    static bool press(QQuickWindow *window, const QString &name)
    {
        QAccessibleInterface *control = first(window, name);
        if (!control || !control->actionInterface())
            return false;
        control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }

    /// Presses what is named `name` in the row described as `row` (the rows'
    /// buttons share their names); false when there is no such button.
    static bool pressInRow(QQuickWindow *window, const QString &name, const QString &row)
    {
        for (QAccessibleInterface *button : all(window, name)) {
            if (button->text(QAccessible::Description) == row && button->actionInterface()) {
                button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                return true;
            }
        }
        return false;
    }

    /// The first item under `root` in the visual tree whose `objectName` is `name`.
    static QQuickItem *item(QQuickItem *root, const QString &name)
    {
        if (!root)
            return nullptr;
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = item(child, name))
                return found;
        }
        return nullptr;
    }

private:
    static void collect(QAccessibleInterface *node, const QString &name, QList<QAccessibleInterface *> &found)
    {
        if (!node)
            return;
        if (node->text(QAccessible::Name) == name && !node->state().invisible)
            found.append(node);
        for (int i = 0; i < node->childCount(); ++i)
            collect(node->child(i), name, found);
    }
};

} // namespace mivoratest
