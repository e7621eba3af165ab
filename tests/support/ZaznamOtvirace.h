#pragma once

#include "OtviracAdres.h"

#include <QUrl>

#include <vector>

/// An opener that keeps every address it is handed and answers as told,
/// instead of asking the desktop to start an application.
class ZaznamOtvirace final : public OtviracAdres
{
public:
    QCoro::Task<bool> otevri(QUrl adresa) override
    {
        m_adresy.push_back(adresa);
        co_return m_prijme;
    }

    std::vector<QUrl> m_adresy;
    /// Whether an application accepts the address.
    bool m_prijme = true;
};
