#include "MacAudioSession.h"

#include "Lokalizuj.h"

// Placeholder: filled in by the audio work.

MacAudioError::MacAudioError(Case pripad)
    : m_pripad(pripad)
    , m_text(lokalizuj(pripad == Case::microphoneDenied ? QStringLiteral("Mivora nemá povolený mikrofon. Povol ho v Nastavení systému → Soukromí a zabezpečení → Mikrofon.")
                                                        : QStringLiteral("Mikrofon se nepodařilo otevřít.")))
    , m_utf8(m_text.toStdString())
{
}

struct MacAudioSession::Stav
{
    std::unique_ptr<ZvukovaZarizeni> zarizeni;
};

MacAudioSession::MacAudioSession(std::unique_ptr<ZvukovaZarizeni> zarizeni)
    : m_stav(std::make_shared<Stav>())
{
    m_stav->zarizeni = std::move(zarizeni);
}

MacAudioSession::~MacAudioSession() = default;

QCoro::Task<> MacAudioSession::start()
{
    co_return;
}

void MacAudioSession::stop() {}
void MacAudioSession::play(const QByteArray &) {}

QCoro::Task<bool> MacAudioSession::requestMicrophone()
{
    co_return false;
}

bool MacAudioSession::running() const
{
    return false;
}
void MacAudioSession::setCaptureEnabled(bool) {}
bool MacAudioSession::captureEnabled() const
{
    return false;
}
int MacAudioSession::queuedPlayback() const
{
    return 0;
}
void MacAudioSession::setOnCapture(PriZachyceni) {}
void MacAudioSession::setOnLevel(PriUrovni) {}
void MacAudioSession::setOnPlaybackState(PriPrehravani) {}

double MacAudioSession::inputLevel(const QByteArray &, const ZvukovaZarizeni::Format &)
{
    return 0;
}
