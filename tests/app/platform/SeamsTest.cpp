/*
 * Tests the scriptable hooks that sit between the program and the desktop. While a TShellRecorder
 * is in scope, ShellOpen requests go to it with their verb, target and parent widget, and when an
 * inner recorder ends the outer one receives requests again. DesktopOpen, the desktop path,
 * refuses local files that do not exist. While a TScriptedModal is in scope, ShowModal answers
 * from values queued with Answer or from its Driver function, and records the class name and title
 * of each dialog it shows.
 */
#include "platform/ScriptedSeams.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTemporaryDir>
#include <QWidget>

namespace {

TEST(ShellSeam, RecorderSeesEveryRequestAndLaunchesNothing)
{
    TShellRecorder shell;
    QWidget owner;
    EXPECT_TRUE(ShellOpen("https://example.org/a?b=c", "open", &owner));
    shell.Result = false;
    // A request is still recorded when the recorder's Result makes ShellOpen report false.
    EXPECT_FALSE(ShellOpen("/tmp/fixed.stl", QString()));
    // An empty target is no request at all.
    EXPECT_FALSE(ShellOpen(QString()));

    // The empty target left no entry, so only two requests are recorded.
    ASSERT_EQ(shell.Requests.size(), 2);
    EXPECT_EQ(shell.Requests[0].Verb, "open");
    EXPECT_EQ(shell.Requests[0].Target, "https://example.org/a?b=c");
    EXPECT_EQ(shell.Requests[0].Parent, &owner);
    EXPECT_EQ(shell.Requests[1].Verb, "");
    EXPECT_EQ(shell.Requests[1].Target, "/tmp/fixed.stl");
}

TEST(ShellSeam, RecordersNestAndRestore)
{
    TShellRecorder outer;
    {
        TShellRecorder inner;
        ShellOpen("a");
        EXPECT_EQ(inner.Requests.size(), 1);
    }
    ShellOpen("b");
    ASSERT_EQ(outer.Requests.size(), 1);
    EXPECT_EQ(outer.Requests[0].Target, "b");
}

TEST(ShellSeam, DesktopRefusesMissingLocalFiles)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("none.stl");
    TShellRequest request;
    request.Verb = "open";
    request.Target = missing;
    EXPECT_FALSE(DesktopOpen(request));
    request.Target = "file://" + missing;
    EXPECT_FALSE(DesktopOpen(request));
}

TEST(ModalSeam, ScriptedModalShowsTheWindowAndReturnsItsResult)
{
    TScriptedModal modal;
    // The queued 7 answers the next ShowModal; the dialog is hidden again afterwards.
    modal.Answer({7});
    QDialog dialog;
    dialog.setWindowTitle("Successful!");
    bool visibleWhileShown = false;
    EXPECT_EQ(ShowModal(&dialog), 7);
    EXPECT_FALSE(dialog.isVisible());

    modal.Driver = [&](QDialog* d) {
        visibleWhileShown = d->isVisible();
        return 3;
    };
    EXPECT_EQ(ShowModal(&dialog), 3);
    EXPECT_TRUE(visibleWhileShown);
    ASSERT_EQ(modal.Shown.size(), 2);
    EXPECT_EQ(modal.Shown[0].ClassName, "QDialog");
    EXPECT_EQ(modal.Shown[0].Title, "Successful!");
    // A null dialog returns 0; this call comes after the Shown count is checked.
    EXPECT_EQ(ShowModal(nullptr), 0);
}

}  // namespace
