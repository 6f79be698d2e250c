// Whether the desktop has an application for a file's type, asked of
// xdg-mime; a stand-in xdg-mime on PATH plays the desktop.
#include "platform/Shell.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DesktopApplication : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FOldPath = qgetenv("PATH");
        // PATH holds only the temporary folder, so the script written below is the only xdg-mime
        // the code can find.
        qputenv("PATH", FDir.path().toLocal8Bit());
        FModel = FDir.filePath(QStringLiteral("part_fixed.stl"));
        QFile model(FModel);
        ASSERT_TRUE(model.open(QIODevice::WriteOnly));
        // 84 zero bytes are an 80-byte header plus a four-byte facet count of zero, which is an
        // empty binary STL.
        model.write(QByteArray(84, '\0'));
    }
    void TearDown() override { qputenv("PATH", FOldPath); }

    // An xdg-mime that notes its arguments and then runs Body.
    void FakeXdgMime(const QByteArray& Body)
    {
        QFile script(FDir.filePath(QStringLiteral("xdg-mime")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script appends its arguments to the file "asked" before running Body, so tests can
        // see what was queried.
        script.write("#!/bin/sh\necho \"$@\" >> '" + FDir.filePath(QStringLiteral("asked")).toLocal8Bit() + "'\n"
                     + Body);
        script.close();
        // The owner execute bit is needed for a PATH lookup to run the script.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString Asked() const
    {
        QFile file(FDir.filePath(QStringLiteral("asked")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    QTemporaryDir FDir;
    QByteArray FOldPath;
    QString FModel;
};

TEST_F(DesktopApplication, AnswerOfXdgMimeDecides)
{
    struct {
        const char* Name;
        QByteArray Body;
        bool Expected;
    } cases[] = {
        {"a viewer is set", "echo viewer.desktop\n", true},
        {"none is set", "exit 0\n", false},
        {"only blanks", "echo '  '\n", false},
        {"xdg-mime fails", "echo viewer.desktop\nexit 4\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeXdgMime(c.Body);
        EXPECT_EQ(DesktopHasApplicationFor(FModel), c.Expected);
    }
    // The question is about the STL type, found by the file's name.
    EXPECT_TRUE(Asked().startsWith(QStringLiteral("query default model/stl"))) << Asked().toStdString();
}

TEST_F(DesktopApplication, WithoutXdgMimeThereIsNone)
{
    // Without an xdg-mime on PATH, the answer is no application.
    EXPECT_FALSE(DesktopHasApplicationFor(FModel));
}

TEST_F(DesktopApplication, DocumentWithoutApplicationIsNotHandedToTheDesktop)
{
    FakeXdgMime("exit 0\n");
    TShellRequest request;
    request.Target = FModel;
    // DesktopOpen asks xdg-mime first and refuses when no application is set.
    EXPECT_FALSE(DesktopOpen(request));
    EXPECT_TRUE(Asked().contains(QStringLiteral("model/stl")));
}

}  // namespace
