// The settings file: the owner's only however it is written, and a file that
// cannot be read is moved aside whole instead of being rewritten with what
// QSettings could parse.
#include "SettingsFile.h"

#include "SettingsText.h"
#include "Localize.h"

#include "FileSizeLimit.h"
#include "Files.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QScopeGuard>
#include <QSize>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// How long a test waits for a write that a retry timer makes within a few
// seconds: many times that, however late a loaded machine runs the timer.
constexpr auto s_retryWait = std::chrono::seconds(30);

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

// A copy of the file under a new name: QSettings keeps what it read of a
// file by name, and the test is about what the file itself holds.
QString freshCopy(const QString &path)
{
    static int count = 0;
    const QString copy = path + QStringLiteral(".copy%1.ini").arg(++count);
    EXPECT_TRUE(QFile::copy(path, copy));
    return copy;
}

// Many allowed folders, as a user with a long list has them.
QStringList folders(const QString &prefix, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("/home/me/%1%2").arg(prefix).arg(i));
    return list;
}

// A write the disk refuses (here: past the file-size limit, as on a full
// disk) leaves the old file whole, is told, and goes through once writing
// works again.
TEST_F(SettingsFileTest, RefusedWriteKeepsTheOldFileWholeAndIsTold)
{
    const QStringList before = folders(QStringLiteral("p"), 100);
    const QStringList after = folders(QStringLiteral("project"), 300);
    // How big the whole new file is, from the same settings written elsewhere.
    qint64 newSize = 0;
    {
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere.ini"));
        SettingsFile::Opened opened = SettingsFile::open(elsewhere);
        opened.settings->setValue(QStringLiteral("slozky.povolene"), after);
        opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:9"));
        opened.settings->sync();
        ASSERT_EQ(opened.settings->status(), QSettings::NoError);
        newSize = QFileInfo(elsewhere).size();
    }
    // Far too small, and one byte short of the whole file: a write cut at
    // its very end is refused as well.
    for (const qint64 limit : {qint64(1024), newSize - 1}) {
        SCOPED_TRACE(limit);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Mivora.ini"));
        SettingsFile::Opened opened = SettingsFile::open(path);
        opened.settings->setValue(QStringLiteral("slozky.povolene"), before);
        opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:9"));
        opened.settings->sync();
        ASSERT_EQ(opened.settings->status(), QSettings::NoError);
        const QByteArray old = mivoratest::readFile(path);
        ASSERT_GT(old.size(), 1024);
        ASSERT_LT(old.size(), limit == 1024 ? newSize : limit);

        {
            FileSizeLimit fileSizeLimit{rlim_t(limit)};
            ASSERT_TRUE(fileSizeLimit.isActive());
            opened.settings->setValue(QStringLiteral("slozky.povolene"), after);
            opened.settings->sync();
            EXPECT_EQ(mivoratest::readFile(path), old) << "the old file stays whole";
            ASSERT_TRUE(waitUntil([&] { return !opened.writes->problem().isEmpty(); }));
        }
        EXPECT_EQ(mivoratest::readFile(path), old);
        EXPECT_EQ(mode(path), 0600u);
        EXPECT_TRUE(opened.writes->problem().contains(path)) << opened.writes->problem().toStdString();
        EXPECT_EQ(
            QSettings(freshCopy(path), QSettings::IniFormat).value(QStringLiteral("slozky.povolene")).toStringList(),
            before);

        // The next write, with room again, stores everything and clears the problem.
        opened.settings->setValue(QStringLiteral("app.language"), QStringLiteral("de"));
        opened.settings->sync();
        EXPECT_EQ(opened.settings->value(QStringLiteral("slozky.povolene")).toStringList(), after);
        EXPECT_TRUE(waitUntil([&] { return opened.writes->problem().isEmpty(); }));
        QSettings written(freshCopy(path), QSettings::IniFormat);
        EXPECT_EQ(written.value(QStringLiteral("slozky.povolene")).toStringList(), after);
        EXPECT_EQ(written.value(QStringLiteral("app.language")).toString(), QStringLiteral("de"));
    }
}

// A write that never starts (QSettings could not even create its lock file
// beside the settings) is told as well, once QSettings has tried on its own.
TEST_F(SettingsFileTest, WriteThatCannotLockTheFileIsTold)
{
    SettingsFile::Opened opened = SettingsFile::open(m_path);
    opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:9"));
    opened.settings->sync();
    const QByteArray old = mivoratest::readFile(m_path);
    {
        // Too small for the lock file's few lines.
        FileSizeLimit fileSizeLimit{8};
        ASSERT_TRUE(fileSizeLimit.isActive());
        opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:10"));
        ASSERT_TRUE(waitUntil([&] { return !opened.writes->problem().isEmpty(); }));
    }
    EXPECT_TRUE(opened.writes->problem().contains(m_path)) << opened.writes->problem().toStdString();
    EXPECT_EQ(mivoratest::readFile(m_path), old);

    opened.settings->setValue(QStringLiteral("app.language"), QStringLiteral("de"));
    EXPECT_TRUE(waitUntil([&] { return opened.writes->problem().isEmpty(); }));
    EXPECT_TRUE(mivoratest::readFile(m_path).contains("http://127.0.0.1:10"));
}

// A file cut short is set aside like any other unreadable one, even when
// QSettings has read it before (as the language lookup does at start): the
// check reads the file itself.
TEST_F(SettingsFileTest, FileCutShortIsSetAsideEvenWhenReadBefore)
{
    QByteArray whole;
    {
        const QString source = m_dir.filePath(QStringLiteral("source.ini"));
        SettingsFile::Opened opened = SettingsFile::open(source);
        opened.settings->setValue(QStringLiteral("slozky.povolene"), folders(QStringLiteral("p"), 64));
        opened.settings->setValue(QStringLiteral("kalendar/slozky"), QStringLiteral("/home/me/kalendar"));
        opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:9"));
        opened.settings->sync();
        whole = mivoratest::readFile(source);
    }
    const qsizetype section = whole.indexOf("[kalendar]");
    const qsizetype lastFolder = whole.indexOf("/home/me/p63");
    ASSERT_GT(section, 0);
    ASSERT_GT(lastFolder, 0);
    struct Case {
        const char *name;
        QByteArray content;
    };
    const Case cases[] = {
        {"in the middle of a value", whole.left(lastFolder + 10)},
        {"at the end of a line", whole.left(whole.indexOf('\n', lastFolder) + 1)},
        {"in a section header", whole.left(section + 4)},
        {"a section header without its end", whole.left(section + 4) + '\n'},
        {"a file of Qt's own format cut in a value",
         "[General]\nrelay.adresa=http://127.0.0.1:9\nslozky.povolene=/home/me/a, /home/me/p"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Mivora.ini"));
        ASSERT_TRUE(mivoratest::writeFile(path, c.content));
        (void)SettingsFile::read(path)->allKeys();

        const SettingsFile::Opened opened = SettingsFile::open(path);

        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("Mivora.ini.set-aside-*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(mivoratest::readFile(dir.filePath(aside.first())), c.content);
        EXPECT_TRUE(opened.problem.contains(aside.first())) << opened.problem.toStdString();
        EXPECT_TRUE(opened.settings->allKeys().isEmpty());
    }
}

// The file keeps Qt's own INI text: a file written before reads the same,
// and what is written now reads the same with Qt's own format.
TEST_F(SettingsFileTest, ValuesReadTheSameAsWithQtsOwnFormat)
{
    const QVariantMap values{
        {QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:9")},
        {QStringLiteral("slozky.povolene"), QStringList{QStringLiteral("/home/me/a, b"), QStringLiteral("/home/já")}},
        {QStringLiteral("slozky.bezpecnostniZalozky"), QVariantList{QByteArray("\0\1x", 3)}},
        {QStringLiteral("dva"), QVariantList{QByteArray("a"), QByteArray("b\n")}},
        {QStringLiteral("integration.calendar.enabled"), true},
        {QStringLiteral("kalendar/slozky"), QStringLiteral("@zavinac; a=b")},
    };
    const auto expectValues = [&values](const QSettings &settings) {
        EXPECT_EQ(settings.allKeys().size(), values.size());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            EXPECT_EQ(settings.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
        EXPECT_EQ(settings.value(QStringLiteral("slozky.povolene")).toStringList(),
                  values.value(QStringLiteral("slozky.povolene")).toStringList());
        EXPECT_EQ(settings.value(QStringLiteral("slozky.bezpecnostniZalozky")).toList(),
                  values.value(QStringLiteral("slozky.bezpecnostniZalozky")).toList());
        EXPECT_EQ(settings.value(QStringLiteral("dva")).toList(), values.value(QStringLiteral("dva")).toList());
    };

    const QString byQt = m_dir.filePath(QStringLiteral("by-qt.ini"));
    {
        QSettings qt(byQt, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            qt.setValue(it.key(), it.value());
    }
    const QString earlier = freshCopy(byQt);
    const QByteArray earlierText = mivoratest::readFile(earlier);
    {
        const SettingsFile::Opened opened = SettingsFile::open(earlier);
        EXPECT_TRUE(opened.problem.isEmpty()) << opened.problem.toStdString();
        expectValues(*opened.settings);
    }
    EXPECT_EQ(mivoratest::readFile(earlier), earlierText) << "reading writes nothing";

    const QString now = m_dir.filePath(QStringLiteral("now.ini"));
    {
        const SettingsFile::Opened opened = SettingsFile::open(now);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            opened.settings->setValue(it.key(), it.value());
    }
    expectValues(QSettings(freshCopy(now), QSettings::IniFormat));
    expectValues(*SettingsFile::read(freshCopy(now)));
}

// The text of Qt's own INI format, turned into values and back in memory,
// against QSettings itself: what Qt wrote reads the same, and what is
// written reads the same with Qt, for values that need every escape.
TEST(SettingsText, ReadsAndWritesWhatQtsOwnFormatDoes)
{
    const QString tricky = QStringLiteral(" lead;trail , a=b \"q\" \\ back\ttab\nline\r\u0001\u007f é 𝄞 ");
    const QVariantMap values{
        {QStringLiteral("text"), QStringLiteral("plain")},
        {QStringLiteral("tricky"), tricky},
        {QStringLiteral("at"), QStringLiteral("@ByteArray(not bytes)")},
        {QStringLiteral("nul"), QString(QChar(0)) + QStringLiteral("x")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("bytes"), QByteArray("\0\x01"
                                             "af\xff\x80"
                                             "9 ;,=\n",
                                             14)},
        {QStringLiteral("list.none"), QStringList()},
        {QStringLiteral("list.one"), QStringList{QStringLiteral("only, one")}},
        {QStringLiteral("list.many"), QStringList{QStringLiteral(" a "), QStringLiteral("@b"), tricky, QString()}},
        // Qt reads the first mark as a byte order mark, and keeps the second.
        {QStringLiteral("list.marks"), QStringList{QStringLiteral("\ufeff"), QStringLiteral("\ufeff;x")}},
        {QStringLiteral("variants.one"), QVariantList{QByteArray("\0\1x", 3)}},
        {QStringLiteral("variants.two"), QVariantList{QByteArray("a"), QStringLiteral("b\n"), 3}},
        {QStringLiteral("switch"), true},
        {QStringLiteral("count"), 42},
        {QStringLiteral("ratio"), 0.25},
        {QStringLiteral("rect"), QRect(1, -2, 3, 4)},
        {QStringLiteral("size"), QSize(5, 6)},
        {QStringLiteral("point"), QPoint(-7, 8)},
        {QStringLiteral("when"), QDateTime(QDate(2026, 12, 16), QTime(5, 6, 7), Qt::UTC)},
        {QStringLiteral("key with spaces/and é"), QStringLiteral("v")},
        {QStringLiteral("kalendar/slozky"), QStringLiteral("@zavinac; a=b")},
        {QStringLiteral("kalendar/deeper/key"), QStringLiteral("x")},
        {QStringLiteral("Sekce%/a"), QStringLiteral("y")},
    };
    // Under a new name: Qt keeps what it wrote of a file by name.
    const auto qtReads = [](const QString &path) {
        QSettings qt(freshCopy(path), QSettings::IniFormat);
        QSettings::SettingsMap read;
        for (const QString &key : qt.allKeys())
            read.insert(key, qt.value(key));
        EXPECT_EQ(qt.status(), QSettings::NoError);
        return read;
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString byQt = dir.filePath(QStringLiteral("by-qt.ini"));
    {
        QSettings qt(byQt, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            qt.setValue(it.key(), it.value());
    }
    const QSettings::SettingsMap expected = qtReads(byQt);
    ASSERT_EQ(expected.size(), values.size());

    const std::optional<QSettings::SettingsMap> parsed = SettingsText::parse(mivoratest::readFile(byQt));
    ASSERT_TRUE(parsed.has_value());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(parsed->value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(parsed->keys(), expected.keys());

    const QByteArray written = SettingsText::write(*parsed);
    const QString ours = dir.filePath(QStringLiteral("ours.ini"));
    ASSERT_TRUE(mivoratest::writeFile(ours, written));
    EXPECT_EQ(qtReads(ours), expected) << written.toStdString();
    EXPECT_EQ(SettingsText::parse(written), parsed);
}

// Hand-written INI as Qt reads it: comments, blank lines, quoted values,
// a section given twice, a line escaped on; and what Qt calls a format
// error is one here too.
TEST(SettingsText, ReadsHandWrittenTextAsQtDoes)
{
    struct Case {
        const char *name;
        QByteArray text;
    };
    const Case cases[] = {
        {"comments and blank lines", "; a comment\n\n[General]\n  a = 1 ; after\nb=\"x;y\"\n\n; end\n"},
        {"a section twice", "[s]\na=1\n[General]\nc=3\n[s]\nb=2\n"},
        {"a value on two lines", "[General]\na=one\\\ntwo\nb=\"multi\nline\"\n"},
        {"carriage returns", "[General]\r\na=1\r\nb=x, y\r\n"},
        {"escapes", "[General]\na=\\x41\\101\\q\\\"\nb=@@at\nc=@Invalid()\nd=@String(z)\n"},
        {"a byte order mark after an escape, a quote or a list comma",
         "[General]\na=\\t\xef\xbb\xbfx\nb=\"q\"\xef\xbb\xbfy\nc=\xef\xbb\xbfz, \xef\xbb\xbfw\n"},
        {"texts starting with @ in a list with a typed value",
         "[General]\na=@@@x, @Invalid()\nb=@@Invalid(), @Size(1 2)\nc=@@y, @@@z, @Point(1 2)\n"},
        {"typed values with more after their end", "[General]\na=@Size(1 2)x)\nb=@Point(1 2)3)\nc=@Rect(1 2 3 4))\n"},
        {"a line that is no key", "[General]\na=1\nbroken\n"},
        {"an unclosed section", "[General\na=1\n"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int count = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("%1.ini").arg(++count));
        ASSERT_TRUE(mivoratest::writeFile(path, c.text));
        QSettings qt(path, QSettings::IniFormat);
        QSettings::SettingsMap expected;
        for (const QString &key : qt.allKeys())
            expected.insert(key, qt.value(key));
        const std::optional<QSettings::SettingsMap> parsed = SettingsText::parse(c.text);
        if (qt.status() != QSettings::NoError) {
            EXPECT_FALSE(parsed.has_value());
            continue;
        }
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, expected);
    }
}

// Regression: the README's headless instructions add lines to the file the
// app wrote, after its "; end"; the whole file was set aside and the app
// started from the defaults. Lines after the end were added by hand: read.
TEST_F(SettingsFileTest, LinesAddedAfterTheEndAreRead)
{
    {
        SettingsFile::Opened opened = SettingsFile::open(m_path);
        opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:9"));
        opened.settings->sync();
        ASSERT_EQ(opened.settings->status(), QSettings::NoError);
    }
    ASSERT_TRUE(mivoratest::readFile(m_path).endsWith("\n; end\n"));
    // The README's own block, appended as `cat >> Mivora.ini` does.
    {
        std::ofstream file(QFile::encodeName(m_path).toStdString(), std::ios::app);
        file << "[General]\n"
                "calendar.accessGranted=true\n"
                "calendar.root=/home/me/.local/share/vdirsyncer/calendars\n"
                "reminders.accessGranted=true\n"
                "contacts.accessGranted=true\n";
    }
    const QByteArray edited = mivoratest::readFile(m_path);

    SettingsFile::Opened opened = SettingsFile::open(m_path);
    EXPECT_TRUE(opened.problem.isEmpty()) << opened.problem.toStdString();
    EXPECT_TRUE(setAside().isEmpty());
    EXPECT_EQ(mivoratest::readFile(m_path), edited);
    EXPECT_EQ(opened.settings->value(QStringLiteral("relay.adresa")).toString(), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(opened.settings->value(QStringLiteral("calendar.root")).toString(),
              QStringLiteral("/home/me/.local/share/vdirsyncer/calendars"));
    for (const char *key : {"calendar.accessGranted", "reminders.accessGranted", "contacts.accessGranted"})
        EXPECT_EQ(opened.settings->value(QLatin1String(key)).toString(), QStringLiteral("true")) << key;

    // The next write keeps them all, in a file that ends whole again.
    opened.settings->setValue(QStringLiteral("voice.name"), QStringLiteral("sage"));
    opened.settings->sync();
    const QByteArray rewritten = mivoratest::readFile(m_path);
    EXPECT_TRUE(rewritten.endsWith("\n; end\n"));
    EXPECT_EQ(rewritten.count("\n; end\n"), 1);
    QSettings qt(freshCopy(m_path), QSettings::IniFormat);
    EXPECT_EQ(qt.allKeys().size(), 6) << rewritten.toStdString();
    EXPECT_EQ(qt.value(QStringLiteral("contacts.accessGranted")).toString(), QStringLiteral("true"));
}

// Regression: the file was parsed through a scratch copy in the runtime
// folder; with no room there the sound file read as empty, the app ran on
// the defaults and the next change wrote a file of that one key. Now
// nothing of the settings goes through another folder.
TEST_F(SettingsFileTest, NoRoomElsewhereLosesNoSetting)
{
    const QByteArray ini = "[General]\nrelay.adresa=http://127.0.0.1:9\napp.language=de\n"
                           "slozky.povolene=/home/me/a, /home/me/b\n[kalendar]\nslozky=/home/me/k\n";
    ASSERT_TRUE(mivoratest::writeFile(m_path, ini));
    // Neither the runtime nor the temporary folder can hold anything.
    const QString nowhere = m_dir.filePath(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(mivoratest::writeFile(nowhere, "x"));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(nowhere));
    qputenv("TMPDIR", QFile::encodeName(nowhere));
    SettingsFile::Opened opened = SettingsFile::open(m_path);
    EXPECT_TRUE(opened.problem.isEmpty()) << opened.problem.toStdString();
    EXPECT_EQ(opened.settings->value(QStringLiteral("kalendar/slozky")).toString(), QStringLiteral("/home/me/k"));
    opened.settings->setValue(QStringLiteral("voice.name"), QStringLiteral("sage"));
    opened.settings->sync();
    EXPECT_EQ(opened.settings->status(), QSettings::NoError);
    // And once there is room again.
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", tmp);
    opened.settings->setValue(QStringLiteral("voice.name"), QStringLiteral("cedar"));
    opened.settings->sync();

    QSettings qt(freshCopy(m_path), QSettings::IniFormat);
    EXPECT_EQ(qt.allKeys().size(), 5) << mivoratest::readFile(m_path).toStdString();
    EXPECT_EQ(qt.value(QStringLiteral("relay.adresa")).toString(), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(qt.value(QStringLiteral("slozky.povolene")).toStringList(),
              (QStringList{QStringLiteral("/home/me/a"), QStringLiteral("/home/me/b")}));
    EXPECT_EQ(qt.value(QStringLiteral("kalendar/slozky")).toString(), QStringLiteral("/home/me/k"));
    EXPECT_EQ(qt.value(QStringLiteral("voice.name")).toString(), QStringLiteral("cedar"));
}

// Scratch folders an earlier version left in the runtime folder (one per
// killed run) are removed at start; a folder with anything else stays.
TEST_F(SettingsFileTest, ScratchFoldersOfEarlierVersionsAreRemoved)
{
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime + QStringLiteral("/mivora-settings-aB3xYz")));
    ASSERT_TRUE(QDir().mkpath(runtime + QStringLiteral("/mivora-settings-Q1w2E3")));
    ASSERT_TRUE(QDir().mkpath(runtime + QStringLiteral("/mivora-settings-keep00")));
    ASSERT_TRUE(mivoratest::writeFile(runtime + QStringLiteral("/mivora-settings-Q1w2E3/17.ini"), "[General]\n"));
    ASSERT_TRUE(mivoratest::writeFile(runtime + QStringLiteral("/mivora-settings-Q1w2E3/17.ini.lock"), "1\n"));
    ASSERT_TRUE(mivoratest::writeFile(runtime + QStringLiteral("/mivora-settings-keep00/notes.txt"), "mine"));
    const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    SettingsFile::Opened opened = SettingsFile::open(m_path);
    for (int i = 0; i < 5; ++i) {
        opened.settings->setValue(QStringLiteral("count"), i);
        opened.settings->sync();
    }
    qputenv("XDG_RUNTIME_DIR", before);
    EXPECT_EQ(QDir(runtime).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("mivora-settings-keep00")});
}

// The bytes this process has written so far.
long long bytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value) {
        if (name == "wchar:")
            return value;
    }
    return -1;
}

// Regression: the text of a refused write was looked up in the language
// read through a new settings object on the file, which retried the write,
// which was refused again and queued another text: the app spun. A refused
// write is tried once and told once; lookups and reads write nothing; the
// timer tries it again, and it goes through once there is room, with no
// change from the app.
TEST(SettingsFileRetries, RefusedWriteIsTriedOnceAndAgainOnlyByItsTimer)
{
    const QString path = SettingsFile::defaultPath();
    SettingsFile::Opened opened = SettingsFile::open(path);
    opened.settings->setValue(QStringLiteral("app.language"), QStringLiteral("de"));
    opened.settings->setValue(QStringLiteral("app.language.mode"), QStringLiteral("de"));
    opened.settings->setValue(QStringLiteral("slozky.povolene"), folders(QStringLiteral("q"), 100));
    opened.settings->sync();
    ASSERT_EQ(opened.settings->status(), QSettings::NoError);
    const QByteArray old = mivoratest::readFile(path);
    ASSERT_GT(old.size(), 1200);
    int told = 0;
    QObject::connect(opened.writes.get(), &SettingsWrites::problemChanged, [&told] { ++told; });

    std::optional<FileSizeLimit> limit;
    limit.emplace(rlim_t(old.size()));
    ASSERT_TRUE(limit->isActive());
    opened.settings->setValue(QStringLiteral("slozky.povolene"), folders(QStringLiteral("p"), 120));
    opened.settings->sync();
    ASSERT_TRUE(waitUntil([&] { return !opened.writes->problem().isEmpty(); }));
    // In the chosen language, with the cause in it too.
    EXPECT_TRUE(opened.writes->problem().contains(QStringLiteral("Datei zu groß")))
        << opened.writes->problem().toStdString();
    EXPECT_TRUE(opened.settings->value(QStringLiteral("slozky.povolene")).isValid()) << "kept in memory";
    EXPECT_EQ(mivoratest::readFile(path), old);

    // Lookups and reads try nothing.
    const long long before = bytesWritten();
    for (int i = 0; i < 200; ++i) {
        (void)lokalizuj(QStringLiteral("Nastavení se nepodařilo uložit do %1$@ (%2$@). Soubor zůstal beze změny, Mivora to zkusí znovu."));
        (void)formatText(QStringLiteral("%d"), {i});
        (void)textLanguage();
        (void)SettingsFile::shared().value(QStringLiteral("slozky.povolene"));
    }
    EXPECT_EQ(bytesWritten(), before);
    // The app's own syncs without a change do not write the values again
    // (QSettings still makes its small lock file for each).
    for (int i = 0; i < 20; ++i)
        opened.settings->sync();
    EXPECT_LT(bytesWritten() - before, 20 * 400);
    EXPECT_FALSE(waitUntil([&] { return told > 1; }, std::chrono::milliseconds(300)));
    EXPECT_EQ(told, 1);

    // A bounded timer tries again, each time later; with room again it writes.
    ASSERT_TRUE(opened.writes->retryTimer().isActive());
    EXPECT_EQ(opened.writes->retryTimer().interval(), 1000);
    ASSERT_TRUE(waitUntil([&] { return opened.writes->retryTimer().interval() == 2000; }, s_retryWait));
    EXPECT_EQ(mivoratest::readFile(path), old);
    EXPECT_EQ(told, 1) << "a retry refused alike is not told again";
    limit.reset();
    ASSERT_TRUE(waitUntil([&] { return opened.writes->problem().isEmpty(); }, s_retryWait));
    EXPECT_FALSE(opened.writes->retryTimer().isActive());
    EXPECT_TRUE(mivoratest::readFile(path).contains("/home/me/p119"));
}

// A file that cannot be read for a reason outside it (here: no file
// descriptor left) is not set aside nor taken for empty nor written over;
// it is told, and read as soon as it can be, every key kept.
TEST_F(SettingsFileTest, FileThatCannotBeReadNowIsNeitherMovedNorWrittenOver)
{
    const QByteArray ini = "[General]\nrelay.adresa=http://127.0.0.1:9\napp.language=de\n[kalendar]\nslozky=/k\n";
    ASSERT_TRUE(mivoratest::writeFile(m_path, ini));
    std::optional<SettingsFile::Opened> opened;
    {
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
        // No descriptor from the lowest free one on.
        QFile probe(QStringLiteral("/dev/null"));
        ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
        const int lowestFree = probe.handle();
        probe.close();
        rlimit none = old;
        none.rlim_cur = rlim_t(lowestFree);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
        opened = SettingsFile::open(m_path);
        opened->settings->setValue(QStringLiteral("voice.name"), QStringLiteral("sage"));
        opened->settings->sync();
        ::setrlimit(RLIMIT_NOFILE, &old);
    }
    EXPECT_TRUE(setAside().isEmpty());
    EXPECT_EQ(mivoratest::readFile(m_path), ini);
    EXPECT_TRUE(opened->writes->problem().contains(m_path)) << opened->writes->problem().toStdString();
    // The system's cause in the user's language too, as every other word.
    EXPECT_TRUE(opened->writes->problem().contains(lokalizuj(QStringLiteral("je otevřeno příliš mnoho souborů"))))
        << opened->writes->problem().toStdString();
    EXPECT_FALSE(opened->writes->problem().contains(QStringLiteral("Too many open files")));
    // Once the file can be read, its values are used and kept.
    ASSERT_TRUE(waitUntil([&] { return opened->writes->problem().isEmpty(); }, s_retryWait));
    EXPECT_EQ(opened->settings->value(QStringLiteral("kalendar/slozky")).toString(), QStringLiteral("/k"));
    opened->settings->setValue(QStringLiteral("voice.name"), QStringLiteral("cedar"));
    opened->settings->sync();
    QSettings qt(freshCopy(m_path), QSettings::IniFormat);
    EXPECT_EQ(qt.allKeys().size(), 4) << mivoratest::readFile(m_path).toStdString();
    EXPECT_EQ(qt.value(QStringLiteral("relay.adresa")).toString(), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(qt.value(QStringLiteral("voice.name")).toString(), QStringLiteral("cedar"));
}

// Regression: a line Qt cannot parse ("#" is no comment to it) added by hand
// while the app ran left the app with only its next change in memory: the
// relay and the allowed folders were gone until the file was fixed. The app
// keeps what it has, tells the trouble, and writes nothing over the file
// until it is fixed; then everything is written.
TEST_F(SettingsFileTest, LineEditedWhileRunningLosesNothingInMemory)
{
    SettingsFile::Opened opened = SettingsFile::open(m_path);
    opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:9"));
    opened.settings->setValue(QStringLiteral("slozky.povolene"), folders(QStringLiteral("p"), 3));
    opened.settings->sync();
    ASSERT_EQ(opened.settings->status(), QSettings::NoError);
    const QByteArray whole = mivoratest::readFile(m_path);
    {
        std::ofstream file(QFile::encodeName(m_path).toStdString(), std::ios::app);
        file << "# the relay I use at home\n";
    }
    const QByteArray edited = mivoratest::readFile(m_path);

    opened.settings->setValue(QStringLiteral("voice.name"), QStringLiteral("sage"));
    opened.settings->sync();
    EXPECT_EQ(opened.settings->value(QStringLiteral("relay.adresa")).toString(), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(opened.settings->value(QStringLiteral("slozky.povolene")).toStringList(),
              folders(QStringLiteral("p"), 3));
    EXPECT_EQ(opened.settings->value(QStringLiteral("voice.name")).toString(), QStringLiteral("sage"));
    ASSERT_TRUE(waitUntil([&] { return !opened.writes->problem().isEmpty(); }));
    EXPECT_TRUE(opened.writes->problem().contains(m_path)) << opened.writes->problem().toStdString();
    EXPECT_EQ(mivoratest::readFile(m_path), edited);
    EXPECT_TRUE(setAside().isEmpty());

    // Fixed by hand: the timer reads it and writes the change.
    ASSERT_TRUE(mivoratest::writeFile(m_path, whole));
    ASSERT_TRUE(waitUntil([&] { return opened.writes->problem().isEmpty(); }, s_retryWait));
    QSettings qt(freshCopy(m_path), QSettings::IniFormat);
    EXPECT_EQ(qt.value(QStringLiteral("relay.adresa")).toString(), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(qt.value(QStringLiteral("slozky.povolene")).toStringList(), folders(QStringLiteral("p"), 3));
    EXPECT_EQ(qt.value(QStringLiteral("voice.name")).toString(), QStringLiteral("sage"));
}

// A link at the settings' place that leads nowhere yet (a dotfiles
// repository not checked out) stays a link, as QSettings leaves it: it is
// neither set aside nor replaced by a file. Writes go where it leads: refused
// while the folder there is missing, written once it is there.
TEST_F(SettingsFileTest, DanglingLinkIsLeftAlone)
{
    const QString target = m_dir.filePath(QStringLiteral("dotfiles/mivora/Mivora.ini"));
    ASSERT_TRUE(QFile::link(target, m_path));

    SettingsFile::Opened opened = SettingsFile::open(m_path);
    EXPECT_TRUE(opened.problem.isEmpty()) << opened.problem.toStdString();
    EXPECT_TRUE(setAside().isEmpty());
    EXPECT_TRUE(QFileInfo(m_path).isSymLink());
    EXPECT_EQ(QFileInfo(m_path).symLinkTarget(), target);

    opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:9"));
    opened.settings->sync();
    ASSERT_TRUE(waitUntil([&] { return !opened.writes->problem().isEmpty(); }));
    EXPECT_TRUE(opened.writes->problem().contains(lokalizuj(QStringLiteral("složka souboru neexistuje"))))
        << opened.writes->problem().toStdString();
    EXPECT_TRUE(QFileInfo(m_path).isSymLink());

    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    ASSERT_TRUE(waitUntil([&] { return opened.writes->problem().isEmpty(); }, s_retryWait));
    EXPECT_TRUE(QFileInfo(m_path).isSymLink());
    EXPECT_EQ(mode(target), 0600u);
    EXPECT_EQ(QSettings(freshCopy(target), QSettings::IniFormat).value(QStringLiteral("relay.adresa")).toString(),
              QStringLiteral("http://127.0.0.1:9"));
}

// Sets a file's flags (chattr); false where this user or file system cannot.
bool setFileFlags(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return set;
}

// The architecture a system call filter checks before it reads a call's
// number; 0 where the filter is not written for this one.
#if defined(__x86_64__)
constexpr __u32 s_filterArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr __u32 s_filterArch = AUDIT_ARCH_AARCH64;
#else
constexpr __u32 s_filterArch = 0;
#endif

// Runs `work` on a thread of its own on which the system answers each of
// `calls` with `error`, as a file system or a disk would; the rest of the
// program is not touched. False (and `work` not run) where this system lets
// no thread filter its own system calls (seccomp).
bool runRefusing(const std::vector<long> &calls, int error, const std::function<void()> &work)
{
    if (s_filterArch == 0)
        return false;
    bool filtered = false;
    std::thread thread([&] {
        std::vector<sock_filter> filter{
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, s_filterArch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        };
        for (const long call : calls) {
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(call), 0, 1));
            filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (__u32(error) & SECCOMP_RET_DATA)));
        }
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        // Both hold for this thread only.
        filtered = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
                   && ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
        if (filtered)
            work();
    });
    thread.join();
    return filtered;
}

// The calls that put a file in another's place.
std::vector<long> renameCalls()
{
    return {
#ifdef SYS_rename
        SYS_rename,
#endif
#ifdef SYS_renameat
        SYS_renameat,
#endif
        SYS_renameat2};
}

// One way a write is refused: `block` puts it in the way (false when this
// system or user cannot, for want of what `needs` says), `unblock` takes it
// away; `cause` is the text the refusal names. Some are set up only inside
// a user and mount namespace of the test's own.
struct Refusal {
    const char *name;
    const char *needs;
    bool inNamespace;
    std::function<bool(const QString &path)> block;
    std::function<void(const QString &path)> unblock;
    const char *cause;
};

enum class Namespace { inside, ranInside, unavailable };

// Whether this run is the one inside a user and mount namespace of its own,
// where the user may mount a file over the settings or a small disk under
// them. Otherwise this very test runs again in one (unshare -rm) and its
// result is checked here; a run inside that skipped the test gives its
// reason in `skipped`.
Namespace inMountNamespace(std::string &skipped)
{
    static const char *const marker = "MIVORA_TEST_IN_MOUNT_NAMESPACE";
    if (qEnvironmentVariableIsSet(marker))
        return Namespace::inside;
    const QStringList unshare{QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount")};
    QProcess probe;
    probe.start(QStringLiteral("unshare"), unshare + QStringList{QStringLiteral("true")});
    if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return Namespace::unavailable;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("unshare"),
              unshare + QStringList{QStringLiteral("--"), QCoreApplication::applicationFilePath(), filter});
    EXPECT_TRUE(run.waitForFinished(120000));
    const QByteArray output = run.readAll();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    if (output.contains("[  SKIPPED ] 1 test")) {
        const qsizetype reason = output.indexOf("Skipped\n");
        skipped = reason < 0 ? std::string("inside the namespace")
                             : output.mid(reason + 8, output.indexOf('\n', reason + 8) - reason - 8).toStdString();
        return Namespace::ranInside;
    }
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
    return Namespace::ranInside;
}

using SettingsFileRefusal = ::testing::TestWithParam<Refusal>;

// Regression: a write refused at its last step was taken for written: not
// told, not retried, and lost at the next start. And a write refused before
// it started was told as a lock that could not be taken, whatever was in
// the way. Each refusal, at the write's start or at its last step (the new
// file taking the old one's place: a file mounted over the settings), is
// told once with its cause, kept in memory, tried again by the timer and
// written once it can be, with nothing lost.
TEST_P(SettingsFileRefusal, IsToldWithItsCauseAndWrittenOnceItCan)
{
    const Refusal &refusal = GetParam();
    if (refusal.inNamespace) {
        std::string skipped;
        switch (inMountNamespace(skipped)) {
        case Namespace::unavailable:
            GTEST_SKIP() << "this system gives no user and mount namespace, which this case needs: " << refusal.needs;
        case Namespace::ranInside:
            if (!skipped.empty())
                GTEST_SKIP() << skipped;
            return;
        case Namespace::inside:
            break;
        }
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Mivora.ini"));
    SettingsFile::Opened opened = SettingsFile::open(path);
    opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:1"));
    opened.settings->sync();
    ASSERT_EQ(opened.settings->status(), QSettings::NoError);
    ASSERT_TRUE(opened.writes->problem().isEmpty());
    const QByteArray old = mivoratest::readFile(path);
    int told = 0;
    QObject::connect(opened.writes.get(), &SettingsWrites::problemChanged, [&told] { ++told; });

    if (!refusal.block(path))
        GTEST_SKIP() << "cannot be set up here: it needs " << refusal.needs;
    bool blocked = true;
    const auto unblock = qScopeGuard([&] {
        if (blocked)
            refusal.unblock(path);
    });
    opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:2"));
    opened.settings->sync();
    ASSERT_TRUE(waitUntil([&] { return !opened.writes->problem().isEmpty(); }));
    EXPECT_TRUE(opened.writes->problem().contains(path)) << opened.writes->problem().toStdString();
    const QString cause = lokalizuj(QString::fromUtf8(refusal.cause));
    EXPECT_TRUE(opened.writes->problem().contains(cause)) << opened.writes->problem().toStdString();
    EXPECT_EQ(opened.settings->value(QStringLiteral("relay.adresa")).toString(), QStringLiteral("http://127.0.0.1:2"))
        << "kept in memory";
    EXPECT_TRUE(opened.writes->retryTimer().isActive());
    // Another change meanwhile is refused alike and not told again.
    opened.settings->setValue(QStringLiteral("voice.name"), QStringLiteral("sage"));
    opened.settings->sync();
    EXPECT_FALSE(waitUntil([&] { return told > 1; }, std::chrono::milliseconds(200)));
    if (QFileInfo(path).isFile()) {
        EXPECT_EQ(mivoratest::readFile(path), old) << "the old file stays whole";
    }

    refusal.unblock(path);
    blocked = false;
    // The timer writes it, with no change from the app.
    ASSERT_TRUE(waitUntil([&] { return opened.writes->problem().isEmpty(); }, s_retryWait));
    EXPECT_EQ(told, 2) << "told once, and once that it is over";
    // What a restart reads.
    const QSettings restarted(freshCopy(path), QSettings::IniFormat);
    EXPECT_EQ(restarted.value(QStringLiteral("relay.adresa")).toString(), QStringLiteral("http://127.0.0.1:2"));
    EXPECT_EQ(restarted.value(QStringLiteral("voice.name")).toString(), QStringLiteral("sage"));
}

const auto s_ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

INSTANTIATE_TEST_SUITE_P(
    SettingsFileRefusals, SettingsFileRefusal,
    ::testing::Values(
        Refusal{"FolderInTheFilesPlace", "nothing", false,
                [](const QString &path) { return QFile::remove(path) && QDir().mkdir(path); },
                [](const QString &path) { QDir().rmdir(path); }, "na místě souboru je složka"},
        Refusal{"ReadOnlyFolder", "a user whom a folder's permissions stop (root writes into a read-only folder)",
                false,
                [](const QString &path) {
                    const QString folder = QFileInfo(path).absolutePath();
                    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
                        return true;
                    QFile::setPermissions(folder, s_ownerOnly);
                    return false;
                },
                [](const QString &path) { QFile::setPermissions(QFileInfo(path).absolutePath(), s_ownerOnly); },
                "do složky souboru nejde zapisovat"},
        // QSettings opens the file for writing before it writes: an
        // immutable or append-only file refuses that, and the writer never
        // runs.
        Refusal{"ImmutableFile", "the right to set file flags (root) on a file system that has them (chattr +i)", false,
                [](const QString &path) { return setFileFlags(path, FS_IMMUTABLE_FL); },
                [](const QString &path) { setFileFlags(path, 0); },
                "soubor nebo jeho složka je chráněná proti změnám (chattr +i nebo +a)"},
        Refusal{"AppendOnlyFile", "the right to set file flags (root) on a file system that has them (chattr +a)",
                false, [](const QString &path) { return setFileFlags(path, FS_APPEND_FL); },
                [](const QString &path) { setFileFlags(path, 0); },
                "soubor nebo jeho složka je chráněná proti změnám (chattr +i nebo +a)"},
        // Written whole, then refused at the rename over the old file.
        Refusal{"FileMountedOverIt", "a bind mount of a file, in a user and mount namespace (unshare -rm)", true,
                [](const QString &path) {
                    const QString over = path + QStringLiteral(".mounted");
                    return QFile::copy(path, over)
                           && ::mount(QFile::encodeName(over).constData(), QFile::encodeName(path).constData(), nullptr,
                                      MS_BIND, nullptr)
                                  == 0;
                },
                [](const QString &path) { ::umount2(QFile::encodeName(path).constData(), 0); },
                "přes soubor je připojený jiný soubor (mount)"},
        Refusal{"DiskWithNoFreeBlock", "a tmpfs mount, in a user and mount namespace (unshare -rm)", true,
                [](const QString &path) {
                    // A small disk over the folder, holding the file as it was, then filled.
                    const QString folder = QFileInfo(path).absolutePath();
                    const QByteArray content = mivoratest::readFile(path);
                    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
                        return false;
                    if (!mivoratest::writeFile(path, content))
                        return false;
                    QFile filler(folder + QStringLiteral("/filler"));
                    if (!filler.open(QIODevice::WriteOnly))
                        return false;
                    const QByteArray block(4096, 'x');
                    while (filler.write(block) == block.size() && filler.flush()) {
                    }
                    return true;
                },
                [](const QString &path) { QFile::remove(QFileInfo(path).absolutePath() + QStringLiteral("/filler")); },
                "na disku není místo"}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

// Regression, the same without a namespace: a write the file system
// refuses at its last step (the rename of the new file over the old one,
// refused here to the thread that writes) was taken for written and never
// told; QSettings wrote it at its next sync, and had that failed too, the
// change would have been lost with the app. It is told with its cause, kept
// in memory and written by the timer.
TEST(SettingsFileRefusals, ReplacementRefusedAtTheLastStepIsToldAndWrittenByTheTimer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Mivora.ini"));
    SettingsFile::Opened opened = SettingsFile::open(path);
    opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:1"));
    opened.settings->sync();
    ASSERT_EQ(opened.settings->status(), QSettings::NoError);
    const QByteArray old = mivoratest::readFile(path);
    QStringList told;
    QObject::connect(opened.writes.get(), &SettingsWrites::problemChanged,
                     [&] { told.append(opened.writes->problem()); });

    opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:2"));
    bool synced = false;
    if (!runRefusing(renameCalls(), EIO, [&] {
            opened.settings->sync();
            synced = true;
        }))
        GTEST_SKIP() << "this system lets no thread filter its own system calls (seccomp)";
    ASSERT_TRUE(synced);
    EXPECT_EQ(opened.settings->status(), QSettings::AccessError);
    EXPECT_EQ(mivoratest::readFile(path), old) << "the new file did not take the old one's place";

    ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
    EXPECT_TRUE(told.first().contains(path)) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(lokalizuj(QStringLiteral("nový soubor nešlo dát na místo starého"))))
        << told.first().toStdString();
    EXPECT_EQ(opened.settings->value(QStringLiteral("relay.adresa")).toString(), QStringLiteral("http://127.0.0.1:2"))
        << "kept in memory";
    ASSERT_TRUE(waitUntil([&] { return opened.writes->problem().isEmpty(); }, s_retryWait));
    EXPECT_EQ(told.size(), 2) << "told once, and once that it is over";
    const QSettings restarted(freshCopy(path), QSettings::IniFormat);
    EXPECT_EQ(restarted.value(QStringLiteral("relay.adresa")).toString(), QStringLiteral("http://127.0.0.1:2"));
}

// Regression: the cause of a refused write showed as "systémová chyba %d"
// ("system error %d") for every error number the text tables do not know,
// as a network or FUSE home gives them. The number is in the text, in
// Czech and in English.
TEST(SettingsFileRefusals, UnknownSystemErrorIsToldWithItsNumber)
{
    struct Language {
        const char *code;
        const char *pattern;
    };
    const Language languages[] = {{"cs", "systémová chyba %1"}, {"en", "system error %1"}};
    const int errors[] = {ESTALE, ENOTCONN, ETIMEDOUT, ENOLINK};
    SettingsFile::Opened app = SettingsFile::open(SettingsFile::defaultPath());
    const auto restore = qScopeGuard([&app] {
        app.settings->remove(QStringLiteral("app.language"));
        app.settings->remove(QStringLiteral("app.language.mode"));
        app.settings->sync();
    });
    for (const Language &language : languages) {
        app.settings->setValue(QStringLiteral("app.language"), QString::fromLatin1(language.code));
        app.settings->setValue(QStringLiteral("app.language.mode"), QString::fromLatin1(language.code));
        app.settings->sync();
        ASSERT_EQ(textLanguage(), QString::fromLatin1(language.code));
        for (const int error : errors) {
            SCOPED_TRACE(std::string(language.code) + " " + std::to_string(error));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString path = dir.filePath(QStringLiteral("Mivora.ini"));
            SettingsFile::Opened opened = SettingsFile::open(path);
            QStringList told;
            QObject::connect(opened.writes.get(), &SettingsWrites::problemChanged,
                             [&] { told.append(opened.writes->problem()); });
            opened.settings->setValue(QStringLiteral("relay.adresa"), QStringLiteral("http://127.0.0.1:2"));
            // The disk answers the writer's sync with the error.
            if (!runRefusing({SYS_fsync, SYS_fdatasync}, error, [&] { opened.settings->sync(); }))
                GTEST_SKIP() << "this system lets no thread filter its own system calls (seccomp)";
            ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
            const QString number = QString::fromUtf8(language.pattern).arg(error);
            EXPECT_TRUE(told.first().contains(number)) << told.first().toStdString();
            EXPECT_FALSE(told.first().contains(QStringLiteral("%d"))) << told.first().toStdString();
        }
    }
}

// Regression: after a fault of half a minute, a refused change reached the
// file up to a minute after the fault went, the retries having doubled up to
// 64 s; a change kept only in memory that long is lost if the app is killed.
// However long the fault, the next retry is due within seconds, and the
// change is written within seconds of the fault's end.
TEST(SettingsFileRetries, ChangeReachesTheFileSecondsAfterALongFault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Mivora.ini"));
    SettingsFile::Opened opened = SettingsFile::open(path);
    opened.settings->setValue(QStringLiteral("slozky.povolene"), folders(QStringLiteral("q"), 100));
    opened.settings->sync();
    ASSERT_EQ(opened.settings->status(), QSettings::NoError);
    const QByteArray old = mivoratest::readFile(path);

    std::optional<FileSizeLimit> limit;
    limit.emplace(rlim_t(old.size()));
    ASSERT_TRUE(limit->isActive());
    opened.settings->setValue(QStringLiteral("slozky.povolene"), folders(QStringLiteral("p"), 120));
    opened.settings->sync();
    ASSERT_TRUE(waitUntil([&] { return !opened.writes->problem().isEmpty(); }));
    // A long fault: each retry comes due at once, and is refused.
    auto &timer = const_cast<QTimer &>(opened.writes->retryTimer());
    for (int retry = 0; retry < 10; ++retry) {
        SCOPED_TRACE(retry);
        ASSERT_TRUE(timer.isActive());
        timer.stop();
        QMetaObject::invokeMethod(&timer, "timeout");
        ASSERT_FALSE(opened.writes->problem().isEmpty());
        EXPECT_LE(timer.interval(), 5000);
    }
    EXPECT_EQ(mivoratest::readFile(path), old);

    limit.reset();
    ASSERT_TRUE(timer.isActive());
    EXPECT_LE(timer.remainingTime(), 5000);
    EXPECT_TRUE(waitUntil([&] { return opened.writes->problem().isEmpty(); }, s_retryWait));
    EXPECT_TRUE(mivoratest::readFile(path).contains("/home/me/p119"));
}

} // namespace
