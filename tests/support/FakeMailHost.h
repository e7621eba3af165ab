#pragma once

// Drives the mivora-fake-osascript test program: writes its account data,
// picks its mode and reads back what it recorded. The program reads its
// settings from the environment, which the runner passes on unchanged.

#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <vector>

class FakeMailHost
{
public:
    FakeMailHost()
    {
        qputenv("MIVORA_FAKE_OSASCRIPT_DATA", soubor("data.json").toLocal8Bit());
        qputenv("MIVORA_FAKE_OSASCRIPT_RECORD", soubor("outgoing.jsonl").toLocal8Bit());
        qputenv("MIVORA_FAKE_OSASCRIPT_SCRIPT", soubor("script.js").toLocal8Bit());
        qunsetenv("MIVORA_FAKE_OSASCRIPT_MODE");
    }
    ~FakeMailHost()
    {
        for (const char *name : {"MIVORA_FAKE_OSASCRIPT_DATA", "MIVORA_FAKE_OSASCRIPT_RECORD",
                                 "MIVORA_FAKE_OSASCRIPT_SCRIPT", "MIVORA_FAKE_OSASCRIPT_MODE"})
            qunsetenv(name);
    }
    FakeMailHost(const FakeMailHost &) = delete;
    FakeMailHost &operator=(const FakeMailHost &) = delete;

    static QString path() { return qEnvironmentVariable("MIVORA_TEST_BIN_DIR") + QStringLiteral("/mivora-fake-osascript"); }

    void setAccounts(const nlohmann::json &accounts)
    {
        QFile file(soubor("data.json"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray::fromStdString(nlohmann::json{{"accounts", accounts}}.dump()));
    }
    /// "refuse", "hang", "garbage" or "unsupported".
    static void setMode(const char *mode) { qputenv("MIVORA_FAKE_OSASCRIPT_MODE", mode); }

    /// Every message pushed to Mail's outgoing list, oldest first.
    [[nodiscard]] std::vector<nlohmann::json> outgoing() const
    {
        std::vector<nlohmann::json> messages;
        QFile file(soubor("outgoing.jsonl"));
        if (!file.open(QIODevice::ReadOnly))
            return messages;
        while (!file.atEnd())
            messages.push_back(nlohmann::json::parse(file.readLine().toStdString()));
        return messages;
    }
    /// The last script the program was started with; empty when it never ran.
    [[nodiscard]] QString lastScript() const
    {
        QFile file(soubor("script.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString soubor(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};
