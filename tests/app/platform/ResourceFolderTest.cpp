#include "platform/Application.h"
#include "platform/CommandLineInfo.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- where the run-time files are

class ResourceFolderTest : public ::testing::Test {
protected:
    QString At(const QString& relative) const { return QDir::cleanPath(FRoot.path() + u'/' + relative); }
    void MakeDir(const QString& relative) const { ASSERT_TRUE(QDir().mkpath(At(relative))); }
    void MakeFile(const QString& relative) const
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(At(relative)).absolutePath()));
        QFile file(At(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The installed data folder of a program in bin/, as this build installs it.
    static QString InstalledData() { return QStringLiteral("bin/") + QStringLiteral(TARQ_RELATIVE_DATADIR); }

    QTemporaryDir FRoot;
};

TEST_F(ResourceFolderTest, BuildFolderKeepsTheFilesBesideTheProgram)
{
    MakeDir("bin/Lang");
    EXPECT_EQ(ResourceFolder(At("bin/tarq")), At("bin"));
}

TEST_F(ResourceFolderTest, InstalledProgramFindsTheDataFolderRelativeToItself)
{
    MakeDir(InstalledData() + "/Lang");
    EXPECT_EQ(ResourceFolder(At("bin/tarq")), At(InstalledData()));
    // A staged or moved tree is found the same way: nothing absolute is compiled in.
    MakeDir("stage/usr/" + InstalledData() + "/Lang");
    EXPECT_EQ(ResourceFolder(At("stage/usr/bin/tarq")), At("stage/usr/" + InstalledData()));
}

TEST_F(ResourceFolderTest, FilesBesideTheProgramWinOverAnInstalledTree)
{
    MakeDir("bin/Lang");
    MakeDir(InstalledData() + "/Lang");
    EXPECT_EQ(ResourceFolder(At("bin/tarq")), At("bin"));
}

TEST_F(ResourceFolderTest, OnlyALangFolderMarksTheBuildLayout)
{
    MakeFile("bin/Lang");  // a file of that name is no resource folder
    MakeDir(InstalledData() + "/Help");
    EXPECT_EQ(ResourceFolder(At("bin/tarq")), At(InstalledData()));
}

TEST_F(ResourceFolderTest, WithoutAnyFilesTheProgramFolderIsNamed)
{
    // The lookups then report the missing file by its name beside the program.
    EXPECT_EQ(ResourceFolder(At("bin/tarq")), At("bin"));
}

// ---------------------------------------------------------------- --help and --version

struct InformationCase {
    std::vector<const char*> args;
    bool answered;
    const char* start;  // how the printed text begins
};

std::string Answer(const std::vector<const char*>& args, std::optional<int>* status)
{
    std::vector<const char*> argv{"tarq"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::FILE* out = std::tmpfile();
    *status = AnswerInformationOption(static_cast<int>(argv.size()), argv.data(), out);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

TEST(CommandLineInfo, HelpAndVersionAreAnsweredBeforeTheWindowStarts)
{
    const InformationCase cases[] = {
        {{"--help"}, true, "Usage: tarq [OPTION]... [FILE]\n"},
        {{"-h"}, true, "Usage: tarq"},
        {{"part.stl", "--help"}, true, "Usage: tarq"},
        {{"--version"}, true, "tarq (Meshwright) " TARQ_VERSION "\n"},
        {{"-V", "-E"}, true, "tarq (Meshwright) "},
        {{}, false, ""},
        {{"part.stl"}, false, ""},
        {{"-O", "/E", "part.stl"}, false, ""},
        {{"-v", "--HELP", "-help"}, false, ""},  // not ours: left to the window's own reading
    };
    for (const InformationCase& c : cases) {
        std::optional<int> status;
        const std::string text = Answer(c.args, &status);
        const std::string label = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(status.has_value(), c.answered) << label;
        if (c.answered) {
            EXPECT_EQ(*status, 0) << label;
            EXPECT_EQ(text.rfind(c.start, 0), 0u) << label << ": " << text;
        } else {
            EXPECT_EQ(text, "") << label;
        }
    }
}

}  // namespace
