// The desktop's opener on the real road: xdg-utils over a private registry of
// applications. Regression: with no application for codex:// or claude://,
// "Pokračovat v …" did nothing at all and showed no problem, because the
// opener counted a started xdg-open as success.
#include "HistorieAgentu.h"
#include "UrlOpener.h"

#include "EventRecorder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using namespace std::chrono_literals;

// xdg-utils looks for a desktop of its own through these; unset, it takes
// the generic road that reads the registry files directly.
const char *const s_desktopVariables[] = {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                          "GNOME_DESKTOP_SESSION_ID", "XDG_SESSION_DESKTOP", "WAYLAND_DISPLAY"};

class UrlOpenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            << "xdg-utils is needed (scripts/install-deps.sh)";
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
            m_saved.emplace(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        for (const char *name : s_desktopVariables)
            m_saved.emplace(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        m_saved.emplace("DISPLAY", qEnvironmentVariableIsSet("DISPLAY") ? std::optional(qgetenv("DISPLAY")) : std::nullopt);
        // Only the test's own folders: no application of the machine counts.
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        qputenv("XDG_DATA_DIRS", path("system-data").toUtf8());
        qputenv("XDG_CONFIG_DIRS", path("system-config").toUtf8());
        for (const char *name : s_desktopVariables)
            qunsetenv(name);
        // xdg-open hands addresses to applications only when it believes a
        // display is there; nothing on this road connects to it.
        qputenv("DISPLAY", ":mivora-test");
        ASSERT_TRUE(QDir().mkpath(path("data/applications")));
        ASSERT_TRUE(QDir().mkpath(path("config")));
    }

    void TearDown() override
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    static void write(const QString &file, const QByteArray &content, bool executable = false)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
    }

    // An application for `scheme` that writes the address it got to "received".
    void registerHandler(const QString &scheme)
    {
        const QString program = path(QStringLiteral("handler.sh"));
        write(program, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + path(QStringLiteral("received")).toUtf8() + "\"\n", true);
        write(path(QStringLiteral("data/applications/fake-") + scheme + QStringLiteral(".desktop")),
              "[Desktop Entry]\nType=Application\nName=Fake\nExec=" + program.toUtf8() + " %u\nMimeType=x-scheme-handler/"
                  + scheme.toUtf8() + ";\n");
        write(path(QStringLiteral("config/mimeapps.list")),
              "[Default Applications]\nx-scheme-handler/" + scheme.toUtf8() + "=fake-" + scheme.toUtf8() + ".desktop\n");
    }

    QByteArray received() const
    {
        QFile f(path(QStringLiteral("received")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    std::map<std::string, std::optional<QByteArray>> m_saved;
};

TEST_F(UrlOpenerTest, AnAddressNoApplicationTakesIsReportedAsNotOpened)
{
    struct Case {
        const char *name;
        const char *tool;
        const char *registered; // the scheme with an application, or none
        bool removed;           // the registry names an application that is gone
        QString problem;
    };
    const QString codex = QStringLiteral("Relaci se nepodařilo otevřít. Zkontroluj, že je nainstalovaná aplikace Codex.");
    const QString claude =
        QStringLiteral("Relaci se nepodařilo otevřít. Zkontroluj, že je nainstalovaná aktuální aplikace Claude.");
    const Case cases[] = {
        {"codex, nothing registered", "codex", nullptr, false, codex},
        {"claude, nothing registered", "claude-code", nullptr, false, claude},
        {"claude, only codex registered", "claude-code", "codex", false, claude},
        {"codex, registered application removed", "codex", "codex", true, codex},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path(QStringLiteral("config/mimeapps.list")));
        if (c.registered) {
            registerHandler(QString::fromLatin1(c.registered));
            if (c.removed)
                ASSERT_TRUE(QFile::remove(path(QStringLiteral("data/applications/fake-%1.desktop")
                                                   .arg(QString::fromLatin1(c.registered)))));
        }
        HistorieAgentu historie(path(QStringLiteral("history")));
        const auto id = historie.zaznamenejStart(QString::fromLatin1(c.tool), QStringLiteral("Oprav testy"),
                                                 QStringLiteral("/home/ja/projekt"), std::nullopt, std::nullopt,
                                                 std::nullopt);
        historie.nastavRelaci(QStringLiteral("S-1"), id);
        QCoro::waitFor(historie.otevriRelaci(*historie.ukol(id)));
        EXPECT_EQ(historie.potiz(), c.problem);
    }
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(UrlOpenerTest, AnAddressWithARegisteredApplicationReachesIt)
{
    registerHandler(QStringLiteral("codex"));
    HistorieAgentu historie(path(QStringLiteral("history")));
    const auto id = historie.zaznamenejStart(QStringLiteral("codex"), QStringLiteral("Oprav testy"),
                                             QStringLiteral("/home/ja/projekt"), std::nullopt, std::nullopt,
                                             std::nullopt);
    historie.nastavRelaci(QStringLiteral("S-1"), id);
    QCoro::waitFor(historie.otevriRelaci(*historie.ukol(id)));
    EXPECT_TRUE(historie.potiz().isEmpty()) << historie.potiz().toStdString();
    EXPECT_TRUE(waitUntil([this] { return !received().isEmpty(); }, 20s));
    EXPECT_EQ(received(), QByteArray("codex://threads/S-1"));
}

} // namespace
