// The app's settings read only the app's own file: a file planted where Qt
// looks for fallbacks (the organisation's file beside the settings folder)
// changes nothing.
#include "SettingsFile.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SettingsFile, IgnoresQtsFallbackFiles)
{
    // Before any settings are made in this program: Qt reads the folder once.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString planted = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Mivora.ini";
    ASSERT_TRUE(planted.startsWith(config.path()));
    {
        QFile file(planted);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[kalendar]\nslozky=/planted\n");
    }
    // Qt's default does read it: the planted file is where a fallback is looked for.
    EXPECT_EQ(QSettings().value("kalendar/slozky").toString(), "/planted");

    const auto settings = SettingsFile::open();
    EXPECT_EQ(settings->fileName(), config.path() + "/Mivora/MivoraTests.ini");
    EXPECT_FALSE(settings->contains("kalendar/slozky"));
    settings->setValue("vlastni", 1);
    settings->sync();
    const auto reopened = SettingsFile::open();
    EXPECT_EQ(reopened->value("vlastni").toInt(), 1);
    EXPECT_FALSE(reopened->contains("kalendar/slozky"));

    const auto named = SettingsFile::open(config.path() + "/jiny.ini");
    EXPECT_EQ(named->fileName(), config.path() + "/jiny.ini");
    EXPECT_FALSE(named->contains("kalendar/slozky"));
}

} // namespace
