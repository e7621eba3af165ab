// The settings file: the owner's only however it is written, and a file that
// cannot be read is moved aside whole instead of being rewritten with what
// QSettings could parse.
#include "SettingsFile.h"

#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t mode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

ino_t inode(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

class SettingsFileTest : public ::testing::Test
{
protected:
    // A permissive umask must not widen what the settings create.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_originalMask = ::umask(0);
        m_path = m_dir.filePath(QStringLiteral("Mivora.ini"));
    }
    void TearDown() override { ::umask(m_originalMask); }

    QStringList setAside() const
    {
        return QDir(m_dir.path()).entryList({QStringLiteral("Mivora.ini.set-aside-*")}, QDir::AllEntries | QDir::Hidden);
    }

    QTemporaryDir m_dir;
    QString m_path;
    mode_t m_originalMask = 0;
};

// The app's settings read only the app's own file: a file planted where Qt
// looks for fallbacks (the organisation's file beside the settings folder)
// changes nothing. First in this program: Qt reads the folder once.
TEST(SettingsFileFallbacks, IgnoresQtsFallbackFiles)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString planted = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Mivora.ini";
    ASSERT_TRUE(planted.startsWith(config.path()));
    ASSERT_TRUE(mivoratest::writeFile(planted, "[kalendar]\nslozky=/planted\n"));
    // Qt's default does read it: the planted file is where a fallback is looked for.
    EXPECT_EQ(QSettings().value("kalendar/slozky").toString(), "/planted");

    const auto opened = SettingsFile::open(SettingsFile::defaultPath());
    EXPECT_EQ(opened.settings->fileName(), config.path() + "/Mivora/MivoraTests.ini");
    EXPECT_FALSE(opened.settings->contains("kalendar/slozky"));
    opened.settings->setValue("vlastni", 1);
    opened.settings->sync();
    const auto reopened = SettingsFile::read();
    EXPECT_EQ(reopened->value("vlastni").toInt(), 1);
    EXPECT_FALSE(reopened->contains("kalendar/slozky"));

    const auto named = SettingsFile::read(config.path() + "/jiny.ini");
    EXPECT_EQ(named->fileName(), config.path() + "/jiny.ini");
    EXPECT_FALSE(named->contains("kalendar/slozky"));
}

TEST_F(SettingsFileTest, NewFileAndItsFoldersAreTheOwnersOnlyThroughEveryRewrite)
{
    const QString path = m_dir.filePath(QStringLiteral("config/Mivora/Mivora.ini"));
    SettingsFile::Opened opened = SettingsFile::open(path);
    EXPECT_TRUE(opened.problem.isEmpty());
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(m_dir.filePath(QStringLiteral("config"))), 0700u);
    EXPECT_EQ(mode(m_dir.filePath(QStringLiteral("config/Mivora"))), 0700u);

    for (const char *relay : {"http://127.0.0.1:1", "http://127.0.0.1:2"}) {
        const ino_t before = inode(path);
        opened.settings->setValue(QStringLiteral("relay.adresa"), QString::fromLatin1(relay));
        opened.settings->sync();
        ASSERT_EQ(opened.settings->status(), QSettings::NoError);
        // QSettings wrote a new file and renamed it over the old one.
        EXPECT_NE(inode(path), before);
        EXPECT_EQ(mode(path), 0600u);
        EXPECT_TRUE(mivoratest::readFile(path).contains(relay));
    }
}

TEST_F(SettingsFileTest, ReadableFileKeepsItsValuesAndIsNarrowed)
{
    const QByteArray ini = "[General]\nrelay.adresa=http://127.0.0.1:9\napp.language=de\n";
    ASSERT_TRUE(mivoratest::writeFile(m_path, ini));
    ASSERT_TRUE(QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const SettingsFile::Opened opened = SettingsFile::open(m_path);
    EXPECT_TRUE(opened.problem.isEmpty());
    EXPECT_EQ(mode(m_path), 0600u);
    EXPECT_EQ(mivoratest::readFile(m_path), ini);
    EXPECT_EQ(opened.settings->value(QStringLiteral("relay.adresa")).toString(), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(opened.settings->value(QStringLiteral("app.language")).toString(), QStringLiteral("de"));
    EXPECT_TRUE(setAside().isEmpty());
}

TEST_F(SettingsFileTest, UnreadableFileIsMovedAsideWholeAndReported)
{
    enum class Kind { file, unreadableFile, folder };
    struct Case {
        const char *name;
        Kind kind;
        QByteArray data;
    };
    const Case cases[] = {
        {"a line that is no key", Kind::file, "[General]\nrelay.adresa=http://x\nbroken line\napp.language=de\n"},
        {"an unclosed section", Kind::file, "[General\nrelay.adresa=http://x\n"},
        {"NUL bytes", Kind::file, QByteArrayLiteral("[General]\nrelay.adresa=http://x\n\0\1\2\n")},
        {"not UTF-8", Kind::file, "[General]\nrelay.adresa=http://x\nn\xe1zev=\xff\xfe\n"},
        {"no read permission", Kind::unreadableFile, "[General]\nrelay.adresa=http://x\n"},
        {"a folder", Kind::folder, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == Kind::unreadableFile && ::geteuid() == 0)
            continue; // root reads any file
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Mivora.ini"));
        if (c.kind == Kind::folder) {
            ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
        } else {
            ASSERT_TRUE(mivoratest::writeFile(path, c.data));
            if (c.kind == Kind::unreadableFile) {
                ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
            }
        }

        SettingsFile::Opened opened = SettingsFile::open(path);

        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("Mivora.ini.set-aside-*")},
                                                             QDir::AllEntries | QDir::Hidden);
        ASSERT_EQ(aside.size(), 1);
        const QString asidePath = dir.filePath(aside.first());
        if (c.kind == Kind::folder) {
            EXPECT_TRUE(QFileInfo::exists(asidePath + QStringLiteral("/inside")));
        } else {
            QFile::setPermissions(asidePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            EXPECT_EQ(mivoratest::readFile(asidePath), c.data) << "the broken file is kept byte for byte";
        }
        EXPECT_TRUE(opened.problem.contains(path)) << opened.problem.toStdString();
        EXPECT_TRUE(opened.problem.contains(aside.first())) << opened.problem.toStdString();

        // A fresh start from the defaults, in a new file of the owner's only.
        EXPECT_TRUE(opened.settings->allKeys().isEmpty());
        EXPECT_EQ(mode(path), 0600u);
        opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:9"));
        opened.settings->sync();
        EXPECT_EQ(opened.settings->status(), QSettings::NoError);
        EXPECT_EQ(mode(path), 0600u);
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Mivora.ini.set-aside-*")}, QDir::AllEntries | QDir::Hidden),
                  aside);
    }
}

TEST_F(SettingsFileTest, FileThatCannotBeMovedAsideIsLeftUntouched)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    const QByteArray broken = "[General\nrelay.adresa=http://x\n";
    ASSERT_TRUE(mivoratest::writeFile(m_path, broken));
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    SettingsFile::Opened opened = SettingsFile::open(m_path);
    EXPECT_TRUE(opened.problem.contains(m_path)) << opened.problem.toStdString();
    opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:9"));
    opened.settings->sync();
    EXPECT_EQ(opened.settings->value(QStringLiteral("relay.adresa")).toString(), QStringLiteral("http://127.0.0.1:9"));

    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(mivoratest::readFile(m_path), broken);
    EXPECT_TRUE(setAside().isEmpty());
}

} // namespace
