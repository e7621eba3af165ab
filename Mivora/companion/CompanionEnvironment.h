#pragma once

#include "LintrelSharedPlatform/identity/DeviceIdentity.h"
#include "LintrelSharedPlatform/identity/PairedPeer.h"
#include "LintrelSharedPlatform/relay/RelayLinkTiming.h"
#include "LintrelSharedPlatform/link/SecureLink.h"

#include "AgentRunnerEnvironment.h"
#include "Bdelost.h"
#include "MacSMTPService.h"
#include "FileTools.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PlaceSearch;
class UrlOpener;
class PeerLink;
class ShortcutSource;
class AudioDevices;

/// What tests and the executable may replace in the root object. In a
/// header of its own so that what only includes the root object does not
/// depend on every service this configures.
struct CompanionEnvironment {
    /// The settings file; empty means the application's default settings.
    QString settingsFile;
    /// The folder of the notes and summaries archives; empty means the default.
    QString dataFolder;
    Bdelost::Environment bdelost;
    SecureLinkSettings spojeni;
    /// Timings of the relay link of a pairing in progress.
    RelayLinkTiming parovani;
    /// How long the pairing link may take to log in to the relay (the QR
    /// code is shown only after) before the pairing fails; empty means
    /// half a minute.
    std::optional<std::chrono::milliseconds> pairingLoginLimit;
    /// Creates the link to the paired phone; empty means a SecureLink with
    /// the role mac. Throws when the peer's relay address is unusable.
    std::function<std::unique_ptr<PeerLink>(lintrel::DeviceIdentity, lintrel::PairedPeer)> newLink;
    /// The file and terminal bridges behind the file tools; empty means the real ones.
    std::optional<FileTools::Bridges> fileBridges;
    /// The coding agents' search path, clock and time limits.
    AgentRunnerEnvironment agenti;
    /// Where a task's session is opened; empty means the desktop.
    std::shared_ptr<UrlOpener> opener;
    /// The mail application's scripting host; empty means the Mac's path.
    QString mailHost;
    /// The direct mail servers' ports, extra trusted CA and time limit.
    MacSMTPService::Servers mailServers;
    /// The place search of place reminders; empty means the geocoder
    /// named in "reminders.geocoderURL", or none.
    std::shared_ptr<PlaceSearch> placeSearch;
    /// CAs the custom apps' servers may be signed by, besides the system's.
    QList<QSslCertificate> customAppsCA;
    /// Extra trusted CAs for the OpenAI address, for tests only.
    QList<QSslCertificate> openAiCA;
    /// The voice assistant's sound devices; empty means the sound server's defaults.
    std::function<std::unique_ptr<AudioDevices>()> audio;
    /// The voice shortcut's watchers; empty means the desktop's own.
    std::function<std::vector<std::unique_ptr<ShortcutSource>>()> shortcutSources;
};
