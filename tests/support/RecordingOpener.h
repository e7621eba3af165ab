#pragma once

#include "UrlOpener.h"

#include <QUrl>

#include <vector>

/// An opener that keeps every address it is handed and answers as told,
/// instead of asking the desktop to start an application.
class RecordingOpener final : public UrlOpener
{
public:
    QCoro::Task<bool> openUrl(QUrl address) override
    {
        m_addresses.push_back(address);
        co_return m_accepts;
    }

    std::vector<QUrl> m_addresses;
    /// Whether an application accepts the address.
    bool m_accepts = true;
};
