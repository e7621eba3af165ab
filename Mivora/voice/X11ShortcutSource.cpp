#include "X11ShortcutSource.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// The XKB header names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>

namespace {

// X keysyms of Qt's named keys; printable keys are their own character.
std::uint32_t keysym(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Space: return 0x0020;
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Enter: return 0xff8d;
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Insert: return 0xff63;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Pause: return 0xff13;
    case Qt::Key_Print: return 0xff61;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    default: break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return 0xffbe + static_cast<std::uint32_t>(qtKey - Qt::Key_F1);
    if (qtKey > 0x20 && qtKey < 0xE000) {
        const char32_t znak = QChar::toLower(static_cast<char32_t>(qtKey));
        // Latin-1 keysyms are the characters; the rest use Unicode keysyms.
        return znak < 0x100 ? znak : 0x01000000 | znak;
    }
    return 0;
}

std::uint16_t xModifikatory(std::uint64_t bity)
{
    std::uint16_t mask = 0;
    if (bity & MacHotkey::shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (bity & MacHotkey::control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (bity & MacHotkey::option)
        mask |= XCB_MOD_MASK_1;
    if (bity & MacHotkey::command)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

std::uint64_t bityZX(std::uint16_t stav)
{
    std::uint64_t bity = 0;
    if (stav & XCB_MOD_MASK_SHIFT)
        bity |= MacHotkey::shift;
    if (stav & XCB_MOD_MASK_CONTROL)
        bity |= MacHotkey::control;
    if (stav & XCB_MOD_MASK_1)
        bity |= MacHotkey::option;
    if (stav & XCB_MOD_MASK_4)
        bity |= MacHotkey::command;
    return bity;
}

// The grab must also hold while NumLock or CapsLock is on, which X counts
// as modifiers of their own.
constexpr std::uint16_t s_zamky[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

} // namespace

bool X11ShortcutSource::isX11Session(const QProcessEnvironment &prostredi)
{
    return !prostredi.value(QStringLiteral("DISPLAY")).isEmpty()
        && prostredi.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        && prostredi.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QLatin1String("wayland"), Qt::CaseInsensitive)
        != 0;
}

X11ShortcutSource::X11ShortcutSource(const QByteArray &displej, QObject *parent) : ShortcutSource(parent)
{
    int obrazovka = 0;
    xcb_connection_t *spojeni = xcb_connect(displej.isEmpty() ? nullptr : displej.constData(), &obrazovka);
    if (xcb_connection_has_error(spojeni)) {
        xcb_disconnect(spojeni);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(spojeni));
    for (int i = 0; i < obrazovka && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(spojeni);
        return;
    }
    m_spojeni = spojeni;
    m_root = it.data->root;
    m_symboly = xcb_key_symbols_alloc(m_spojeni);

    // With detectable auto-repeat a held key sends presses without the
    // releases in between, so a repeat is a press while the key is down.
    xcb_xkb_use_extension_reply_t *xkb =
        xcb_xkb_use_extension_reply(m_spojeni, xcb_xkb_use_extension(m_spojeni, 1, 0), nullptr);
    m_detectableRepeat = false;
    if (xkb && xkb->supported) {
        const std::uint32_t priznak = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        xcb_xkb_per_client_flags_reply_t *flags = xcb_xkb_per_client_flags_reply(
            m_spojeni, xcb_xkb_per_client_flags(m_spojeni, XCB_XKB_ID_USE_CORE_KBD, priznak, priznak, 0, 0, 0),
            nullptr);
        m_detectableRepeat = flags && (flags->value & priznak);
        std::free(flags);
    }
    std::free(xkb);

    m_hlidac = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_spojeni), QSocketNotifier::Read);
    connect(m_hlidac.get(), &QSocketNotifier::activated, this, &X11ShortcutSource::ctiUdalosti);
}

X11ShortcutSource::~X11ShortcutSource()
{
    if (!m_spojeni)
        return;
    m_hlidac.reset();
    pust();
    xcb_key_symbols_free(m_symboly);
    xcb_disconnect(m_spojeni);
}

bool X11ShortcutSource::watch(const MacHotkey &zkratka)
{
    if (!m_spojeni || xcb_connection_has_error(m_spojeni))
        return false;
    pust();
    m_zkratka = zkratka;
    const MacHotkey effective = zkratka.effective();
    const std::uint32_t symbol = keysym(MacHotkey::qtKeyFor(effective.keyCode));
    if (symbol == 0)
        return false;
    xcb_keycode_t *kody = xcb_key_symbols_get_keycode(m_symboly, symbol);
    if (kody) {
        for (xcb_keycode_t *k = kody; *k != XCB_NO_SYMBOL; ++k)
            m_kody.push_back(*k);
        std::free(kody);
    }
    m_qtKeyFor = MacHotkey::qtKeyFor(effective.keyCode);
    m_modifikatory = xModifikatory(effective.modifiers);
    if (m_kody.empty() || !chyt(m_modifikatory)) {
        pust();
        return false;
    }
    // Checking the grabs may have queued events without waking the notifier.
    ctiUdalosti();
    return !xcb_connection_has_error(m_spojeni);
}

bool X11ShortcutSource::chyt(std::uint16_t modifikatory)
{
    std::vector<xcb_void_cookie_t> zadosti;
    for (const xcb_keycode_t kod : m_kody) {
        for (const std::uint16_t zamek : s_zamky) {
            zadosti.push_back(xcb_grab_key_checked(m_spojeni, 1, m_root, modifikatory | zamek, kod,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool vse = true;
    for (const xcb_void_cookie_t zadost : zadosti) {
        if (xcb_generic_error_t *chyba = xcb_request_check(m_spojeni, zadost)) {
            // Mostly BadAccess: another program holds this combination.
            vse = false;
            std::free(chyba);
        }
    }
    return vse;
}

void X11ShortcutSource::pust()
{
    for (const xcb_keycode_t kod : m_kody) {
        for (const std::uint16_t zamek : s_zamky)
            xcb_ungrab_key(m_spojeni, kod, m_root, m_modifikatory | zamek);
    }
    if (!m_kody.empty())
        xcb_flush(m_spojeni);
    m_kody.clear();
    m_drzena = 0;
}

void X11ShortcutSource::stisk(const void *udalost, bool opakovani)
{
    const auto *stisk = static_cast<const xcb_key_press_event_t *>(udalost);
    // While our key is down the keyboard is ours, so other keys arrive too.
    if (std::find(m_kody.begin(), m_kody.end(), stisk->detail) == m_kody.end())
        return;
    opakovani = opakovani || m_drzena == stisk->detail;
    m_drzena = stisk->detail;
    Q_EMIT keyPressed(m_qtKeyFor, bityZX(stisk->state), opakovani);
}

void X11ShortcutSource::ctiUdalosti()
{
    bool novaMapa = false;
    // An event read ahead while telling a repeat from a release, handled next.
    xcb_generic_event_t *odlozena = nullptr;
    while (xcb_generic_event_t *udalost = odlozena ? odlozena : xcb_poll_for_event(m_spojeni)) {
        odlozena = nullptr;
        const std::uint8_t typ = udalost->response_type & 0x7f;
        if (typ == XCB_KEY_PRESS) {
            stisk(udalost, false);
        } else if (typ == XCB_KEY_RELEASE && m_detectableRepeat) {
            // Regression: a release in the same millisecond as a press of
            // that key was taken for a repeat, the key stayed "down", and
            // its next real press was reported as a repeat.
            if (reinterpret_cast<const xcb_key_release_event_t *>(udalost)->detail == m_drzena)
                m_drzena = 0;
        } else if (typ == XCB_KEY_RELEASE) {
            const auto *pusteni = reinterpret_cast<const xcb_key_release_event_t *>(udalost);
            // Without detectable auto-repeat a repeat comes as a release and
            // a press with the same time stamp, and the key stays down.
            xcb_generic_event_t *dalsi = xcb_poll_for_queued_event(m_spojeni);
            const bool dalsiJeStisk = dalsi && (dalsi->response_type & 0x7f) == XCB_KEY_PRESS;
            const auto *dalsiStisk = reinterpret_cast<const xcb_key_press_event_t *>(dalsi);
            const bool opakovani =
                dalsiJeStisk && dalsiStisk->detail == pusteni->detail && dalsiStisk->time == pusteni->time;
            if (!opakovani && pusteni->detail == m_drzena)
                m_drzena = 0;
            if (opakovani) {
                stisk(dalsi, true);
                std::free(dalsi);
            } else {
                // Any other event read ahead is handled as its own.
                odlozena = dalsi;
            }
        } else if (typ == XCB_MAPPING_NOTIFY) {
            xcb_refresh_keyboard_mapping(m_symboly, reinterpret_cast<xcb_mapping_notify_event_t *>(udalost));
            novaMapa = true;
        }
        std::free(udalost);
    }
    // A server that went away leaves the socket readable for ever.
    if (xcb_connection_has_error(m_spojeni)) {
        m_hlidac->setEnabled(false);
        m_kody.clear();
        Q_EMIT unavailable();
        return;
    }
    // Another layout may put the key elsewhere.
    if (novaMapa && !m_kody.empty() && !watch(m_zkratka))
        Q_EMIT unavailable();
}
