/*
 * Tests a store of allowed folders kept in an INI settings file. It covers finding a folder by a
 * loose name or a Desktop alias, deciding containment by real location, restoring folders on a
 * restart and renewing them through a chooser. Each test builds Slozky objects over a QSettings
 * file in a temporary directory, and a second object over the same file stands for a restart.
 * ScriptedPicker hands back a prepared answer, so the asynchronous chooser can be driven to
 * completion with QCoro::waitFor. The last test checks how SettingsValues reads INI values that
 * have a loose type.
 */
#include "SettingsValues.h"
#include "Slozky.h"
#include "FolderPicker.h"
#include "Bookmark.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Stands in for the folder chooser: each pick returns whatever odpoved holds at that moment
// (nullopt means cancelled) and records the starting folder it was given in pocatek.
class ScriptedPicker : public FolderPicker
{
public:
    std::optional<QStringList> odpoved;
    std::optional<QString> pocatek;
    [[nodiscard]] QCoro::Task<std::optional<QStringList>> pick(QString, QString, std::optional<QString> pocatecni) override
    {
        pocatek = pocatecni;
        auto kopie = odpoved;
        co_return kopie;
    }
};

class SlozkyTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString slozka(const QString &relativni)
    {
        QDir(root()).mkpath(relativni);
        return root() + QLatin1Char('/') + relativni;
    }
    // Links in the temporary path are resolved, so expected paths compare equal to the real
    // locations the store works with.
    QString root() const { return QFileInfo(m_dir.path()).canonicalFilePath(); }
    std::shared_ptr<QSettings> nastaveni()
    {
        return std::make_shared<QSettings>(root() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    }
    // Every call opens its own QSettings, so a second call over the same file behaves like a
    // restart. The default plocha is an empty QString, not nullopt.
    std::unique_ptr<Slozky> slozky(QStringList povolit = {}, std::optional<QString> plocha = QString(),
                                   QString soubor = QStringLiteral("settings.ini"))
    {
        auto s = std::make_unique<Slozky>(
            std::make_shared<QSettings>(root() + QLatin1Char('/') + soubor, QSettings::IniFormat), plocha);
        if (!povolit.isEmpty())
            s->addChosen(povolit);
        return s;
    }

    QTemporaryDir m_dir;
};

TEST_F(SlozkyTest, FindsTheSoleFolderWithoutAName)
{
    const QString a = slozka("a");
    auto s = slozky({a});
    // A missing, empty or whitespace-only name falls back to the only folder. Once a second folder
    // is added, the same lookup finds nothing.
    for (const auto &nazev : {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>(" \t ")})
        EXPECT_EQ(s->najitSlozku(nazev), a);
    s->addChosen({slozka("b")});
    EXPECT_EQ(s->najitSlozku(std::nullopt), std::nullopt);
    // A store over another file starts with no folders, so it has no sole folder to return.
    auto emptyText = std::make_unique<Slozky>(std::make_shared<QSettings>(root() + "/other.ini", QSettings::IniFormat));
    EXPECT_EQ(emptyText->najitSlozku(std::nullopt), std::nullopt);
}

TEST_F(SlozkyTest, DesktopAnswersToItsAliasesAndNamesIgnoreCaseAndDiacritics)
{
    const QString plocha = slozka("home/Pracovní");
    const QString projekt = slozka("Projekt Čeština");
    auto s = slozky({projekt, plocha}, plocha);
    for (const QString &nazev : {"Plocha", "PLOCHA", "na ploše", "Pracovní plocha", "desktop folder", "Desktop"})
        EXPECT_EQ(s->najitSlozku(nazev), plocha) << nazev.toStdString();
    // Case, diacritics and surrounding spaces are ignored: " projekt cestina " finds "Projekt
    // Čeština".
    EXPECT_EQ(s->najitSlozku(QStringLiteral(" projekt cestina ")), projekt);
    EXPECT_EQ(s->najitSlozku(QStringLiteral("pracovni")), plocha);

    // Without the Desktop only a folder named Desktop answers to the aliases.
    const QString jinde = slozka("volume/Desktop");
    // A separate file keeps the folders of the first store out of this one.
    auto bez = slozky({projekt}, plocha, QStringLiteral("other.ini"));
    EXPECT_EQ(bez->najitSlozku(QStringLiteral("plocha")), std::nullopt);
    bez->addChosen({jinde});
    EXPECT_EQ(bez->najitSlozku(QStringLiteral("plocha")), jinde);
}

TEST_F(SlozkyTest, ContainmentFollowsTheRealLocation)
{
    const QString ab = slozka("a/b");
    slozka("a/bc");
    slozka("outside");
    // The link inside a/b leads outside. A path through it is not contained, and neither is one
    // that leaves with "..". The sibling a/bc shares the text prefix "a/b" but is not inside it.
    QFile::link(root() + "/outside", ab + "/ven");
    auto s = slozky({ab});
    EXPECT_TRUE(s->obsahuje(ab));
    EXPECT_TRUE(s->obsahuje(ab + "/new/deeper.txt"));
    EXPECT_FALSE(s->obsahuje(root() + "/a/bc"));
    EXPECT_FALSE(s->obsahuje(ab + "/ven/x"));
    EXPECT_FALSE(s->obsahuje(ab + "/../bc"));
    s->odebrat(ab);
    EXPECT_FALSE(s->obsahuje(ab));
}

// Regression: allowing "/" made every path fail the containment test.
TEST_F(SlozkyTest, RootFolderContainsEverything)
{
    auto s = slozky({"/"});
    EXPECT_TRUE(s->obsahuje(root() + "/x"));
    EXPECT_TRUE(s->obsahuje("/"));
    EXPECT_EQ(s->nazvy(), QStringList{"/"});
}

TEST_F(SlozkyTest, RestartRestoresBookmarkedFirstAndMarksPathOnlyFolders)
{
    const QString a = slozka("a");
    const QString b = slozka("b");
    const QString c = slozka("c");
    const QString gone = slozka("gone");
    {
        auto s = slozky({a, gone});
        // b is known only by path (as after a failed bookmark).
        auto n = nastaveni();
        // Stored order is b, a, gone. After the restart the bookmarked a comes first, path-only b
        // follows and needs renewal, and the deleted gone is dropped. The settings are rewritten
        // to match, with one bookmark.
        n->setValue("slozky.povolene", QStringList{b, a, gone});
    }
    QDir(gone).removeRecursively();
    auto s = slozky();
    EXPECT_EQ(s->povolene(), QStringList({a, b}));
    EXPECT_EQ(s->vyzadujiObnoveni(), QSet<QString>{b});
    auto n = nastaveni();
    EXPECT_EQ(SettingsValues::textList(n->value("slozky.povolene")), QStringList({a, b}));
    EXPECT_EQ(SettingsValues::blobList(n->value("slozky.bezpecnostniZalozky"))->size(), 1);
    Q_UNUSED(c);
}

// A start that finds the stored folders as they are writes nothing: the
// settings file keeps its inode and modification time.
TEST_F(SlozkyTest, RestartWithUnchangedFoldersLeavesTheSettingsFileAlone)
{
    const QString a = slozka("a");
    const QString b = slozka("b");
    // reset() destroys the first store at once, so the file is complete before its state is
    // recorded.
    slozky({a, b}).reset();
    const QString path = root() + QStringLiteral("/settings.ini");
    // Checking the inode as well as the nanosecond mtime catches a file that was replaced as well
    // as one rewritten in place.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

    EXPECT_EQ(slozky()->povolene(), QStringList({a, b}));

    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(SlozkyTest, ReplacedFolderNeedsRenewalAndOldRecordIsRemade)
{
    const QString a = slozka("a");
    const QString b = slozka("b");
    slozka("elsewhere");
    slozky({a, b});
    // a is replaced by another directory, b by a symbolic link.
    slozka("a2");
    QDir(a).removeRecursively();
    // a2 exists before a is removed, so the new a is a different directory at the same path.
    QDir(root()).rename("a2", "a");
    QDir(b).removeRecursively();
    QFile::link(root() + "/elsewhere", b);
    auto s = slozky();
    EXPECT_EQ(s->vyzadujiObnoveni(), QSet<QString>({a, b}));

    // A record of an older version resolves by path and is made again.
    const QString d = slozka("d");
    auto n = nastaveni();
    n->setValue("slozky.povolene", QStringList{d});
    n->setValue("slozky.bezpecnostniZalozky",
                SettingsValues::fromBlobList({QByteArray(R"({"v":0,"path":")") + d.toUtf8() + "\"}"}));
    n->sync();
    auto s2 = slozky();
    EXPECT_EQ(s2->povolene(), QStringList{d});
    EXPECT_TRUE(s2->vyzadujiObnoveni().isEmpty());
    EXPECT_TRUE(s2->zalozky().value(d).startsWith(R"({"v":1,)"));
}

TEST_F(SlozkyTest, ChooserRenewsWithoutDuplicatesAndReportsFailures)
{
    const QString a = slozka("a");
    auto s = slozky({a});
    int zmeny = 0;
    s->priZmene = [&zmeny] { ++zmeny; };
    auto pick = std::make_shared<ScriptedPicker>();
    s->setFolderPicker(pick);

    pick->odpoved = std::nullopt; // cancelled: nothing saved
    QCoro::waitFor(s->vybrat());
    EXPECT_EQ(zmeny, 0);

    // Two paths come back: the existing a is kept once, and the missing one produces an error text
    // naming its last component.
    pick->odpoved = QStringList{a, root() + "/missing"};
    QCoro::waitFor(s->vybrat());
    EXPECT_EQ(zmeny, 1);
    EXPECT_EQ(s->povolene(), QStringList{a});
    EXPECT_TRUE(s->chybaOpravneni().value_or("").startsWith("Oprávnění ke složce missing se nepodařilo uložit: "));
    QCoro::waitFor(s->vybrat()); // opening the chooser clears the old text first
    pick->odpoved = std::nullopt;
    QCoro::waitFor(s->vybrat());
    EXPECT_FALSE(s->chybaOpravneni());

    s->odebrat(a);
    // Three changes: the two chooser runs that returned folders and the removal. The cancelled
    // runs count none.
    EXPECT_EQ(zmeny, 3);
    EXPECT_TRUE(s->povolene().isEmpty());
    EXPECT_TRUE(s->zalozky().isEmpty());
}

TEST(SettingsValues, ReadsIniTypesLeniently)
{
    // boolean takes a bool or true/false text in any case, and other text gives nullopt. textList
    // turns one string into a one-item list and gives an empty list for anything not entirely
    // text. blobList gives nullopt for a mixed list.
    EXPECT_EQ(SettingsValues::boolean(QVariant("true")), true);
    EXPECT_EQ(SettingsValues::boolean(QVariant("False")), false);
    EXPECT_EQ(SettingsValues::boolean(QVariant(true)), true);
    EXPECT_EQ(SettingsValues::boolean(QVariant("yes")), std::nullopt);
    EXPECT_EQ(SettingsValues::textList(QVariant("one")), QStringList{"one"});
    EXPECT_EQ(SettingsValues::textList(QVariant(3)), QStringList());
    EXPECT_EQ(SettingsValues::textList(QVariantList{"a", 3}), QStringList());
    EXPECT_EQ(SettingsValues::blobList(QVariant(QByteArray("x"))), QByteArrayList{"x"});
    EXPECT_EQ(SettingsValues::blobList(QVariantList{QByteArray("x"), "y"}), std::nullopt);
}

} // namespace
