/*
 * Checks how TSetting and its base TTarqSetting load, default and save their values through
 * TRegistryIniFile, an INI store under the user's config folder. The fixture points
 * XDG_CONFIG_HOME, HOME and TMPDIR into a fresh temporary directory and pins the locale to French,
 * so every test starts from an empty store and known defaults. It puts the saved environment back
 * afterwards. Each test builds a TSetting from an executable path, calls LoadSetting, may change
 * fields, then calls SaveSetting and checks the result either in the store or by loading a second
 * object.
 */
#include "settings/Setting.h"

#include "../platform/QtPrinters.h"
#include "localization/AppLang.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Every variable SetUp changes; each is saved first so TearDown can restore it.
const char* const EnvNames[] = {"XDG_CONFIG_HOME", "HOME", "TMPDIR", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        for (const char* name : EnvNames)
            FSaved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        // Config, home and temp folders all move inside FDir, so no test reads or writes the real
        // user store.
        qputenv("XDG_CONFIG_HOME", FDir.filePath("config").toLocal8Bit());
        qputenv("HOME", FDir.path().toLocal8Bit());
        QDir().mkpath(FDir.filePath("tmp"));
        qputenv("TMPDIR", FDir.filePath("tmp").toLocal8Bit());
        // Clearing LANGUAGE, LC_ALL and LC_MESSAGES leaves LANG as the only locale source, which
        // is why ExpectDefaults sees Language as FRA.
        qunsetenv("LANGUAGE");
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", "fr_FR.UTF-8");
    }
    void TearDown() override
    {
        // Variables that were unset before the test are unset again rather than set to an empty
        // value.
        for (const auto& [name, set, value] : FSaved) {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }

    // Canonical path with a trailing slash, the form the default TempDir is expected to take;
    // canonicalPath resolves symlinks and returns an empty string for a missing folder, so SetUp
    // must have created it.
    QString TempDir() const { return QDir(FDir.filePath("tmp")).canonicalPath() + '/'; }
    // Path of the store file under XDG_CONFIG_HOME, used to seed or inspect the store directly.
    QString StoreFile() const { return FDir.filePath("config/meshwright/registry.ini"); }

    // Writes raw store content, creating the folder first; a failed ASSERT here ends only this
    // helper, not the calling test.
    void WriteStore(const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(StoreFile()).absolutePath());
        QFile file(StoreFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Values LoadSetting gives when the store holds nothing usable; the base
    // TTarqSetting::OpenFixed defaults to false while the derived OpenFixed of the same name
    // defaults to true.
    static void ExpectDefaults(TSetting& s)
    {
        EXPECT_EQ(s.OpenDirectory, "");
        EXPECT_EQ(s.OpenFilterIndex, 1);
        EXPECT_EQ(s.SaveFilterIndex, 1);
        EXPECT_FALSE(s.TTarqSetting::OpenFixed);
        EXPECT_EQ(s.BufSize, 512);
        EXPECT_TRUE(s.AutoUpdate);
        EXPECT_EQ(s.Language, "FRA");
        EXPECT_EQ(s.ProductURL, "https://" + MakerWebHost + "/mesh-mender/");
        EXPECT_EQ(s.SupportURL, "https://" + MakerWebHost + "/support/");
        EXPECT_EQ(s.FacebookURL, "https://" + MakerWebHost + "/socialmedia/facebook.htm");
        EXPECT_EQ(s.FeedbackURL, "https://" + MakerWebHost + "/contact/");
        EXPECT_TRUE(s.OpenFixed);
        EXPECT_EQ(s.Epsilon, "1e-6");
        EXPECT_FALSE(s.Salvage);
    }

    // Set records whether the variable existed, since an empty Value alone cannot tell unset from
    // set to empty.
    struct TSavedEnv {
        const char* Name;
        bool Set;
        QByteArray Value;
    };
    QTemporaryDir FDir;
    std::vector<TSavedEnv> FSaved;
};

TEST_F(Settings, CreateSetsOnlyTheKeyNames)
{
    // Worked case: /opt/meshwright/tarq64 gives app name tarq, framework key \Software\tarq and
    // product key \Software\tarq64, while numbers stay zero and strings empty until LoadSetting
    // runs.
    TSetting s("/opt/meshwright/tarq64");
    EXPECT_EQ(s.FRegAppName, "tarq");
    EXPECT_EQ(s.FrameworkKey(), "\\Software\\tarq");
    EXPECT_EQ(s.ProductKey(), "\\Software\\tarq64");
    EXPECT_EQ(s.OpenFilterIndex, 0);
    EXPECT_EQ(s.BufSize, 0);
    EXPECT_FALSE(s.AutoUpdate);
    EXPECT_TRUE(s.Language.isEmpty());
    EXPECT_TRUE(s.Epsilon.isEmpty());

    // Without the 64 suffix both keys are the same, so framework and product values share one
    // section.
    TSetting plain("/usr/bin/tarq");
    EXPECT_EQ(plain.FrameworkKey(), "\\Software\\tarq");
    EXPECT_EQ(plain.ProductKey(), "\\Software\\tarq");
}

TEST_F(Settings, FirstRunGivesDefaultsAndSavesEveryValue)
{
    TSetting s("/usr/bin/tarq");
    // Loading alone must not create the store file.
    s.LoadSetting();
    ExpectDefaults(s);
    EXPECT_EQ(s.TempDir, TempDir());
    EXPECT_FALSE(QFile::exists(StoreFile()));

    ASSERT_TRUE(s.SaveSetting());
    // With both keys equal, all fourteen values land in the one Misc section.
    const TRegistryIniFile reg("\\Software\\tarq");
    const QStringList names = reg.ReadSection("Misc");
    for (const char* name :
         {"OpenDirectory", "OpenFilterIndex", "SaveFilterIndex", "OpenFixed", "TempDir", "BufSize", "AutoUpdate",
          "Language", "ProductURL", "SupportURL", "FacebookURL", "FeedbackURL", "Epsilon", "Salvage"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    // A false boolean is stored as the text 0.
    EXPECT_EQ(reg.ReadString("Misc", "Salvage", ""), "0");
    // TrackingCode must not be written.
    EXPECT_FALSE(names.contains("TrackingCode"));
    EXPECT_EQ(reg.ReadString("Misc", "ProductURL", ""), DefaultProductURL());
    EXPECT_EQ(reg.ReadString("Misc", "FeedbackURL", ""), DefaultFeedbackURL());
}

TEST_F(Settings, RoundTripKeepsEveryValue)
{
    {
        // The first object is destroyed before the second loads, so only the store carries the
        // values across.
        TSetting s("/usr/bin/tarq");
        s.LoadSetting();
        s.OpenDirectory = "/home/ann/models/";
        s.OpenFilterIndex = 2;
        s.SaveFilterIndex = 2;
        // Both OpenFixed fields are set because they are saved and loaded separately.
        s.TTarqSetting::OpenFixed = false;
        s.OpenFixed = false;
        s.TempDir = "/var/tmp/mesh/";
        s.BufSize = 4096;
        s.AutoUpdate = false;
        s.Language = "DEU";
        s.ProductURL = "https://other.example/p/";
        s.SupportURL = "https://other.example/s/";
        s.FacebookURL = "https://other.example/f/";
        s.FeedbackURL = "https://other.example/c/";
        s.Epsilon = "2.5e-7";
        s.Salvage = true;
        ASSERT_TRUE(s.SaveSetting());
        EXPECT_EQ(TRegistryIniFile("\\Software\\tarq").ReadString("Misc", "Salvage", ""), "1");
    }
    TSetting s("/usr/bin/tarq");
    s.LoadSetting();
    EXPECT_EQ(s.OpenDirectory, "/home/ann/models/");
    EXPECT_EQ(s.OpenFilterIndex, 2);
    EXPECT_EQ(s.SaveFilterIndex, 2);
    EXPECT_FALSE(s.TTarqSetting::OpenFixed);
    EXPECT_FALSE(s.OpenFixed);
    EXPECT_EQ(s.TempDir, "/var/tmp/mesh/");
    EXPECT_EQ(s.BufSize, 4096);
    EXPECT_FALSE(s.AutoUpdate);
    EXPECT_EQ(s.Language, "DEU");
    EXPECT_EQ(s.ProductURL, "https://other.example/p/");
    EXPECT_EQ(s.SupportURL, "https://other.example/s/");
    EXPECT_EQ(s.FacebookURL, "https://other.example/f/");
    EXPECT_EQ(s.FeedbackURL, "https://other.example/c/");
    EXPECT_EQ(s.Epsilon, "2.5e-7");
    EXPECT_TRUE(s.Salvage);
}

TEST_F(Settings, SixtyFourBuildSharesFrameworkValuesOnly)
{
    {
        // The plain build writes every value under \Software\tarq, which the 64-bit build uses as
        // its framework key.
        TSetting plain("/usr/bin/tarq");
        plain.LoadSetting();
        plain.Language = "ITA";
        plain.Epsilon = "1e-5";
        plain.OpenFixed = plain.TTarqSetting::OpenFixed = true;
        ASSERT_TRUE(plain.SaveSetting());
    }
    TSetting wide("/usr/bin/tarq64");
    wide.LoadSetting();
    EXPECT_EQ(wide.Language, "ITA");
    // Framework values such as Language and the base OpenFixed come from the shared key.
    EXPECT_TRUE(wide.TTarqSetting::OpenFixed);
    // The product values of the 64-bit build are its own.
    EXPECT_EQ(wide.Epsilon, "1e-6");

    wide.OpenFixed = wide.TTarqSetting::OpenFixed = false;
    wide.Epsilon = "3e-6";
    wide.TempDir = "/scratch/";
    wide.BufSize = 1024;
    // The 64-bit save splits values: the base OpenFixed goes to the framework key; the derived
    // OpenFixed, Epsilon, Salvage and BufSize go to the product key; TempDir goes to both. The
    // framework's Epsilon keeps the plain build's value.
    ASSERT_TRUE(wide.SaveSetting());

    const TRegistryIniFile framework("\\Software\\tarq");
    const TRegistryIniFile product("\\Software\\tarq64");
    EXPECT_FALSE(framework.ReadBool("Misc", "OpenFixed", true));
    EXPECT_FALSE(product.ReadBool("Misc", "OpenFixed", true));
    EXPECT_EQ(product.ReadString("Misc", "Epsilon", ""), "3e-6");
    EXPECT_EQ(product.ReadString("Misc", "TempDir", ""), "/scratch/");
    EXPECT_EQ(product.ReadInteger("Misc", "BufSize", 0), 1024);
    EXPECT_EQ(framework.ReadString("Misc", "TempDir", ""), "/scratch/");
    EXPECT_EQ(framework.ReadString("Misc", "Epsilon", ""), "1e-5");
    // The product section holds exactly these five names, in this order.
    EXPECT_EQ(product.ReadSection("Misc"), (QStringList{"OpenFixed", "Epsilon", "Salvage", "TempDir", "BufSize"}));
}

// One stored form of OpenFilterIndex and the number LoadSetting should give for it; Name labels
// the generated test.
struct TStoredIndexCase {
    const char* Name;
    const char* Stored;
    int32_t Expected;
};

class StoredFilterIndex : public Settings, public ::testing::WithParamInterface<TStoredIndexCase> {};

TEST_P(StoredFilterIndex, ReadsAsNumberOrDefault)
{
    // Seeds only OpenFilterIndex in the framework's Misc section, so every other value must fall
    // back to its default.
    WriteStore(QByteArray("[Software\\tarq\\Misc]\nOpenFilterIndex=") + GetParam().Stored + "\n");
    TSetting s("/usr/bin/tarq");
    s.LoadSetting();
    EXPECT_EQ(s.OpenFilterIndex, GetParam().Expected);
    EXPECT_EQ(s.SaveFilterIndex, 1);
}

// Quoted text that parses as a number and dword hex values both read as numbers; text that is not
// a number, including empty text, yields the default 1.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredFilterIndex,
    ::testing::Values(TStoredIndexCase{"TextTwo", "\"2\"", 2}, TStoredIndexCase{"TextAbc", "\"abc\"", 1},
                      TStoredIndexCase{"DWordThree", "dword:00000003", 3}, TStoredIndexCase{"Empty", "\"\"", 1}),
    [](const ::testing::TestParamInfo<TStoredIndexCase>& info) { return std::string(info.param.Name); });

TEST_F(Settings, BooleansReadAsNumbers)
{
    // AutoUpdate="0" reads as false and dword 2 as true, so any nonzero number counts as true; the
    // product's OpenFixed holds the text no.
    WriteStore(
        "[Software\\tarq\\Misc]\nAutoUpdate=\"0\"\nOpenFixed=dword:00000002\n"
        "[Software\\tarq64\\Misc]\nOpenFixed=\"no\"\nSalvage=\"1\"\n");
    TSetting s("/usr/bin/tarq64");
    s.LoadSetting();
    EXPECT_FALSE(s.AutoUpdate);
    EXPECT_TRUE(s.TTarqSetting::OpenFixed);
    // Not a number: the default (true) applies.
    EXPECT_TRUE(s.OpenFixed);
    EXPECT_TRUE(s.Salvage);
}

TEST_F(Settings, DamagedStoreGivesDefaultsAndIsReplacedOnSave)
{
    // The explicit length keeps the leading zero byte and the bytes after it, which a plain C
    // string would cut off at the first zero.
    WriteStore(QByteArray("\x00\x01\x02[Software\\tarq\\Misc]\nLanguage=\"DEU\"\n", 36));
    TSetting s("/usr/bin/tarq");
    s.LoadSetting();
    // A store that cannot be parsed is ignored as a whole: even the readable Language line is not
    // applied.
    ExpectDefaults(s);
    s.Language = "JPN";
    // Saving over the damaged file replaces it with a readable one.
    ASSERT_TRUE(s.SaveSetting());
    TSetting again("/usr/bin/tarq");
    again.LoadSetting();
    EXPECT_EQ(again.Language, "JPN");
}

TEST_F(Settings, FailedSaveReportsAndLeavesTheStore)
{
    {
        TSetting s("/usr/bin/tarq");
        s.LoadSetting();
        s.Language = "DEU";
        ASSERT_TRUE(s.SaveSetting());
    }
    QFile store(StoreFile());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    // Store content after a good save, kept for comparison with the state after the failed one.
    const QByteArray before = store.readAll();
    store.close();

    // The store's folder replaced by a file: nothing can be written there.
    const QString folder = QFileInfo(StoreFile()).absolutePath();
    // The real folder is moved aside so it can be put back once the check is done.
    ASSERT_TRUE(QFile::rename(folder, folder + ".saved"));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    TSetting s("/usr/bin/tarq");
    s.LoadSetting();
    s.Language = "FRA";
    // SaveSetting reports the failure through its result instead of stopping the test.
    EXPECT_FALSE(s.SaveSetting());
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QFile::rename(folder + ".saved", folder));

    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    // The failed save left the earlier store untouched.
    EXPECT_EQ(store.readAll(), before);
}

TEST_F(Settings, FrameworkAloneUsesItsOwnDefaults)
{
    // Used alone, the base class has its own defaults: OpenFixed false and no default open folder.
    TTarqSetting s("/usr/bin/tarq");
    s.LoadSetting();
    EXPECT_FALSE(s.OpenFixed);
    EXPECT_EQ(s.BufSize, 512);
    EXPECT_EQ(s.GetDefaultOpenDirectory(), "");
    ASSERT_TRUE(s.SaveSetting());
    const TRegistryIniFile reg("\\Software\\tarq");
    // The base class saves twelve values, not the fourteen that TSetting saves.
    EXPECT_EQ(reg.ReadSection("Misc").size(), 12);
}

}  // namespace
