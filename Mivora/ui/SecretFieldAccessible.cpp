/*
 * Gives accessibility tools a view of a Qt Quick text input whose `secret` property is true, built
 * by `factory` when Qt asks for an object's interface. Every query reads the field's properties
 * live through `field()`, so nothing is cached. The name comes from `label`, the description from
 * `placeholderText`, and every text read goes through `shown()`. The selection is always empty,
 * and the one action focuses the field.
 */
#include "SecretFieldAccessible.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Whether Qt Quick lists `item` in the accessible tree: it does for the
// items that have an Accessible attached object (its child).
bool inAccessibleTree(const QQuickItem *item)
{
    // Matches by the attached object's class name; an item with no such child gives false.
    for (const QObject *child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return true;
    }
    return false;
}

} // namespace

SecretFieldAccessible::SecretFieldAccessible(QQuickItem *field) : QAccessibleObject(field) {}

QAccessibleInterface *SecretFieldAccessible::factory(const QString &, QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    // Any other object, including a text input whose `secret` is false or unset, gets nullptr, so
    // this factory leaves it to Qt's other interfaces.
    if (!item || !item->inherits("QQuickTextInput") || !item->property("secret").toBool())
        return nullptr;
    return new SecretFieldAccessible(item);
}

QQuickItem *SecretFieldAccessible::field() const
{
    // The cast holds because `factory` builds this interface only for objects that passed
    // `qobject_cast` to QQuickItem.
    return static_cast<QQuickItem *>(object());
}

QWindow *SecretFieldAccessible::window() const
{
    return field()->window();
}

QAccessibleInterface *SecretFieldAccessible::parent() const
{
    // The nearest ancestor the tree lists, as Qt Quick finds a parent.
    QQuickWindow *window = field()->window();
    QQuickItem *content = window ? window->contentItem() : nullptr;
    // Walks up from the parent item and stops at the window's content item. A field with no listed
    // ancestor below it reports the window, and a field outside any window reports nullptr.
    for (QQuickItem *item = field()->parentItem(); item; item = item->parentItem()) {
        if (item == content)
            break;
        if (inAccessibleTree(item))
            return QAccessible::queryAccessibleInterface(item);
    }
    return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
}

QRect SecretFieldAccessible::rect() const
{
    QQuickItem *item = field();
    // A hidden field, or one in no window, reports an empty rect.
    if (!item->window() || !item->isVisible())
        return {};
    // The item's own box is mapped to scene coordinates, then its top-left corner to screen
    // coordinates. For example, a 200x30 field at scene (10,40) in a window whose content sits at
    // (100,100) gives a 200x30 rect at (110,140).
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return {item->window()->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize()};
}

QAccessible::State SecretFieldAccessible::state() const
{
    QQuickItem *item = field();
    QAccessible::State state;
    state.focusable = true;
    state.focused = item->hasActiveFocus();
    state.passwordEdit = true;
    state.readOnly = item->property("readOnly").toBool();
    state.editable = !state.readOnly;
    state.invisible = !item->isVisible();
    state.disabled = !item->isEnabled();
    return state;
}

QString SecretFieldAccessible::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name:
        return field()->property("label").toString();
    case QAccessible::Description:
        return field()->property("placeholderText").toString();
    case QAccessible::Value:
        // The value is the masked display text, never the `text` property.
        return shown();
    default:
        return {};
    }
}

// Only the text and action interfaces are offered; every other interface type gets nullptr.
void *SecretFieldAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

QString SecretFieldAccessible::shown() const
{
    return field()->property("displayText").toString();
}

// Both offsets are 0, matching a `selectionCount` of 0.
void SecretFieldAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

int SecretFieldAccessible::cursorPosition() const
{
    return field()->property("cursorPosition").toInt();
}

void SecretFieldAccessible::setCursorPosition(int position)
{
    field()->setProperty("cursorPosition", position);
}

QString SecretFieldAccessible::text(int startOffset, int endOffset) const
{
    // Offsets index the masked text: text(1,3) on a field showing four dots returns two dots.
    return shown().mid(startOffset, endOffset - startOffset);
}

int SecretFieldAccessible::characterCount() const
{
    return static_cast<int>(shown().size());
}

// One attribute run with no attributes, spanning the whole masked text.
QString SecretFieldAccessible::attributes(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

QStringList SecretFieldAccessible::actionNames() const
{
    // The focus action is the only one listed, and `doAction` ignores any other name.
    return {setFocusAction()};
}

void SecretFieldAccessible::doAction(const QString &actionName)
{
    if (actionName == setFocusAction())
        field()->forceActiveFocus(Qt::OtherFocusReason);
}
