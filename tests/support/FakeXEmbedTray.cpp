/*
 * Acts as an XEmbed system tray manager on its own xcb connection. start makes a 1x1 window own
 * the tray selection and announces it on the root window; in the bar modes it also maps a dock
 * window with struts and watches the connection's socket with a QSocketNotifier. readEvents drains
 * queued events and hands each dock request to dock, which moves the icon into the bar's right end
 * and tells it that it is embedded. The free functions open short-lived connections of their own
 * to query or poke the display.
 */
#include "FakeXEmbedTray.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Creates the atom when the server lacks it; XCB_ATOM_NONE when no reply comes. xcb allocates
// replies with malloc, hence free.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t value = reply->atom;
    std::free(reply);
    return value;
}

// `count` is in 32-bit items, not bytes.
void setCardinals(xcb_connection_t *connection, xcb_window_t window, const char *name, xcb_atom_t type,
                  const uint32_t *values, uint32_t count)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, name), type, 32, count, values);
}

// Compared with, and sent as, the second data word of tray and XEmbed messages.
constexpr uint32_t s_requestDock = 0;
constexpr uint32_t s_embeddedNotify = 0;

} // namespace

FakeXEmbedTray::FakeXEmbedTray() = default;

FakeXEmbedTray::~FakeXEmbedTray()
{
    // The notifier goes first, so it never watches a descriptor that xcb_disconnect closes.
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool FakeXEmbedTray::start(Icons icons)
{
    // xcb_connect reads DISPLAY and returns a connection in an error state rather than null; on
    // every failing path below, the connection is kept and the destructor frees it.
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection))
        return false;
    // Only the first screen is used.
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    if (!screen)
        return false;
    // Never mapped; it exists only to own the selection and receive requests.
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const xcb_atom_t selection = atom(m_connection, "_NET_SYSTEM_TRAY_S0");
    const xcb_atom_t manager = atom(m_connection, "MANAGER");
    // Kept so that readEvents can tell tray opcode messages apart.
    m_trayMessage = atom(m_connection, "_NET_SYSTEM_TRAY_OPCODE");
    if (selection == XCB_ATOM_NONE || manager == XCB_ATOM_NONE)
        return false;

    const bool bar = icons != Icons::leftAlone;
    if (bar) {
        // A dock the window manager keeps windows off, as a panel is.
        const bool atTheTop = icons == Icons::inABarAtTheTop;
        m_barWidth = screen->width_in_pixels;
        // For example, on a 1920x1080 screen a bottom bar spans y 1056 to 1079, and a top bar
        // spans y 0 to 23.
        const int top = atTheTop ? 0 : screen->height_in_pixels - s_barHeight;
        m_bar = xcb_generate_id(m_connection);
        const uint32_t background[] = {0x2b2b2b};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_bar, screen->root, 0, static_cast<int16_t>(top),
                          static_cast<uint16_t>(m_barWidth), s_barHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, background);
        const uint32_t dock[] = {atom(m_connection, "_NET_WM_WINDOW_TYPE_DOCK")};
        setCardinals(m_connection, m_bar, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, dock, 1);
        // Left, right, top, bottom; then each edge's start and end.
        const uint32_t last = static_cast<uint32_t>(m_barWidth - 1);
        // Reserves the bar's 24 pixels on the top or the bottom edge only.
        const uint32_t strut[] = {0, 0, atTheTop ? s_barHeight : 0u, atTheTop ? 0u : s_barHeight};
        setCardinals(m_connection, m_bar, "_NET_WM_STRUT", XCB_ATOM_CARDINAL, strut, 4);
        const uint32_t partial[] = {
            strut[0], strut[1], strut[2], strut[3], 0, 0, 0, 0, 0, atTheTop ? last : 0u, 0, atTheTop ? 0u : last};
        // For a bottom bar 1920 wide, the last pair (bottom start and end x) is 0 and 1919, and
        // the top pair stays 0.
        setCardinals(m_connection, m_bar, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, partial, 12);
        // Where it asked to be: USPosition, USSize, PPosition, PSize.
        uint32_t hints[18] = {1 | 2 | 4 | 8, 0, static_cast<uint32_t>(top), static_cast<uint32_t>(m_barWidth),
                              s_barHeight};
        // The remaining 13 size-hint words stay zero.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_bar, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        // Mapped after its properties are set, so the window manager sees the dock type and struts
        // when it takes the window.
        xcb_map_window(m_connection, m_bar);
    }

    // Setting an owner gets no reply, so the owner is read back; another client may hold the
    // selection.
    xcb_set_selection_owner(m_connection, m_window, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
    const bool owned = owner && owner->owner == m_window;
    std::free(owner);
    if (!owned)
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = screen->root;
    message.type = manager;
    // MANAGER carries the time, the selection atom and the new owner window.
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = selection;
    message.data.data32[2] = m_window;
    // Sent to the root with StructureNotify, where clients that wait for a tray listen.
    xcb_send_event(m_connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(m_connection);
    if (bar) {
        // Only the bar modes read events; with leftAlone, dock requests are never read and the
        // icons stay put.
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
        // Events that xcb already queued while it waited for the replies above do not wake the
        // notifier, so they are drained once now.
        readEvents();
    }
    return true;
}

void FakeXEmbedTray::readEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // Masks off the bit that marks events sent by another client through SendEvent, as dock
        // requests are.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
            // The third data word names the icon window to dock.
            if (message->type == m_trayMessage && message->data.data32[1] == s_requestDock)
                dock(message->data.data32[2]);
        }
        std::free(event);
    }
}

void FakeXEmbedTray::dock(std::uint32_t icon)
{
    // At the bar's right end, where trays put the first icon, within its
    // margin.
    const int x = m_barWidth - 4 - s_barHeight;
    const int size = s_barHeight - 2 * s_iconMargin;
    // Reparented first, so the geometry below is relative to the bar.
    xcb_reparent_window(m_connection, icon, m_bar, static_cast<int16_t>(x), s_iconMargin);
    const uint32_t geometry[] = {static_cast<uint32_t>(x), s_iconMargin, static_cast<uint32_t>(size),
                                 static_cast<uint32_t>(size)};
    xcb_configure_window(m_connection, icon,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    xcb_map_window(m_connection, icon);
    xcb_client_message_event_t embedded{};
    embedded.response_type = XCB_CLIENT_MESSAGE;
    embedded.format = 32;
    embedded.window = icon;
    // EMBEDDED_NOTIFY names the bar as the embedder in the fourth word; the protocol version word
    // stays zero.
    embedded.type = atom(m_connection, "_XEMBED");
    embedded.data.data32[0] = XCB_CURRENT_TIME;
    embedded.data.data32[1] = s_embeddedNotify;
    embedded.data.data32[3] = m_bar;
    xcb_send_event(m_connection, 0, icon, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&embedded));
    xcb_flush(m_connection);
}

bool windowManagerRunning()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    bool running = false;
    if (!xcb_connection_has_error(connection)) {
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        // EWMH window managers set this root property to a window of their own; one non-empty
        // WINDOW item means one has announced itself.
        const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
        if (screen && check != XCB_ATOM_NONE) {
            xcb_get_property_reply_t *reply = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, screen->root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
            running = reply && xcb_get_property_value_length(reply) > 0;
            std::free(reply);
        }
    }
    // An xcb connection is disconnected even when it failed.
    xcb_disconnect(connection);
    return running;
}

bool closeAsTheTitleBarDoes(std::uint32_t window)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool connected = !xcb_connection_has_error(connection);
    if (connected) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom(connection, "WM_PROTOCOLS");
        // WM_PROTOCOLS with WM_DELETE_WINDOW as its first word is the ICCCM close request; with no
        // event mask, the event goes to the client that created the window.
        message.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        // Delivered before this returns.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_disconnect(connection);
    // Reports only whether the display was reachable, not whether the window existed or closed.
    return connected;
}
