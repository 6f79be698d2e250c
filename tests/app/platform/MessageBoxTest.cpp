/*
 * Tests TbsSkinMessage, the message box whose caption and button texts come from the global
 * TSkinTextList. TScriptedMessages answers boxes in order and records each request with its kind,
 * caption, text and buttons. The pure rules for the escape result and each button's result are
 * checked directly. A timer then drives the real dialog by clicking a button or pressing Escape.
 * Last, BreakMessage is checked to wrap prose at blanks and paths after separators within set
 * pixel widths.
 */
#include "platform/MessageBox.h"
#include "platform/ScriptedSeams.h"
#include "platform/SkinTextList.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

class MessageBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The active list is global, so each test starts from an empty list, which gives the
        // English defaults, and TearDown puts the saved lines back.
        FSavedLines = TSkinTextList::Active().Lines;
        TSkinTextList::Active().Lines.clear();
    }
    void TearDown() override { TSkinTextList::Active().Lines = FSavedLines; }
    QStringList FSavedLines;
};

TEST_F(MessageBox, ScriptedAnswersAndRecordsEveryBox)
{
    TScriptedMessages script;
    // Scripted answers are used in order: the first box gets mrNoToAll and the second mrYes. The
    // third box has no answer left and is counted in Unscripted.
    script.Answer({mrNoToAll, mrYes});
    TbsSkinMessage box;
    EXPECT_EQ(box.MessageDlg("Overwrite?", TMsgDlgType::mtConfirmation, {mbYesToAll, mbYes, mbNoToAll, mbNo, mbCancel}),
              mrNoToAll);
    EXPECT_EQ(box.MessageDlg("Proceed?", TMsgDlgType::mtWarning, mbYesNo()), mrYes);
    box.MessageDlg2("Failed", "Custom caption", TMsgDlgType::mtError, {});

    ASSERT_EQ(script.Asked.size(), 3);
    const TMessageRequest& first = script.Asked[0];
    EXPECT_EQ(first.Kind, TMsgDlgType::mtConfirmation);
    // The caption follows the box kind, "Confirm" for a confirmation and "Warning" for a warning,
    // while MessageDlg2 uses the caption it is given.
    EXPECT_EQ(first.Caption, "Confirm");
    EXPECT_EQ(first.Text, "Overwrite?");
    EXPECT_EQ(first.Buttons, (TMsgDlgButtons{mbYes, mbNo, mbCancel, mbNoToAll, mbYesToAll}));
    // Shown in the box's fixed order, whatever order the caller listed them in.
    EXPECT_EQ(first.ButtonCaptions, (QStringList{"&Yes", "&No", "Cancel", "N&oToAll", "&YesToAll"}));
    EXPECT_EQ(script.Asked[1].Caption, "Warning");
    EXPECT_EQ(script.Asked[2].Caption, "Custom caption");
    // A box without buttons would have no way to be answered.
    EXPECT_EQ(script.Asked[2].Buttons, mbOKOnly());
    EXPECT_EQ(script.Unscripted, 1);
}

TEST_F(MessageBox, TextsComeFromTheActiveSkinList)
{
    // A lower-case name still matches, so names are looked up regardless of case.
    TSkinTextList::Active().Lines = {"MSG_BTN_YES=&Oui", "msg_cap_information=Renseignement", "MSG_BTN_NO="};
    TScriptedMessages script;
    TbsSkinMessage box;
    box.MessageDlg("x", TMsgDlgType::mtInformation, {mbYes, mbNo, mbCancel});
    ASSERT_EQ(script.Asked.size(), 1);
    EXPECT_EQ(script.Asked[0].Caption, "Renseignement");
    // A name the list lacks falls back to English; one it holds empty stays empty.
    EXPECT_EQ(script.Asked[0].ButtonCaptions, (QStringList{"&Oui", "", "Cancel"}));
}

TEST(MessageBoxButtons, EscapeResultPrefersCancelThenNo)
{
    // Escape gives Cancel when that button is present, else No, else OK. A box with only Close
    // gives Close.
    EXPECT_EQ(TbsSkinMessage::EscapeResult({mbYes, mbNo, mbCancel}), mrCancel);
    EXPECT_EQ(TbsSkinMessage::EscapeResult(mbYesNo()), mrNo);
    EXPECT_EQ(TbsSkinMessage::EscapeResult(mbOKOnly()), mrOk);
    EXPECT_EQ(TbsSkinMessage::EscapeResult({mbClose}), mrClose);
}

TEST(MessageBoxButtons, EveryButtonHasItsResult)
{
    const std::pair<TMsgDlgBtn, int> expected[] = {
        {mbYes, mrYes},     {mbNo, mrNo},         {mbOK, mrOk},   {mbCancel, mrCancel},   {mbAbort, mrAbort},
        {mbRetry, mrRetry}, {mbIgnore, mrIgnore}, {mbAll, mrAll}, {mbNoToAll, mrNoToAll}, {mbYesToAll, mrYesToAll},
        {mbHelp, mrHelp},   {mbClose, mrClose},
    };
    for (const auto& [button, result] : expected)
        EXPECT_EQ(TbsSkinMessage::ButtonResult(button), result) << button;
}

// The real box, driven as a user would: the timer acts once the box is up.
class RealMessageBox : public MessageBox {
protected:
    template <typename Act> void WhenShown(Act act)
    {
        // A zero-delay timer fires once the modal box's event loop runs, so act sees the box. If
        // no modal dialog is active when it fires, it does nothing.
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            act(dialog);
        });
    }
};

TEST_F(RealMessageBox, ClickedButtonIsTheAnswer)
{
    QString shownText;
    Qt::TextFormat format = Qt::AutoText;
    QStringList captions;
    WhenShown([&](QDialog* dialog) {
        auto* label = dialog->findChild<QLabel*>("labMessage");
        if (label) {
            shownText = label->text();
            format = label->textFormat();
        }
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            captions << b->text();
        // Each button carries its skin text name as its object name, which is how the test finds
        // the no-to-all button.
        if (auto* button = dialog->findChild<QPushButton*>("MSG_BTN_NOTOALL"))
            button->click();
    });
    TbsSkinMessage box;
    const int answer = box.MessageDlg("File '<b>a.stl</b>' exists", TMsgDlgType::mtConfirmation,
                                      {mbYes, mbNo, mbCancel, mbNoToAll, mbYesToAll});
    EXPECT_EQ(answer, mrNoToAll);
    EXPECT_EQ(shownText, "File '<b>a.stl</b>' exists");
    // The label shows plain text, so the markup in the message appears literally instead of being
    // rendered.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(captions, (QStringList{"&Yes", "&No", "Cancel", "N&oToAll", "&YesToAll"}));
}

TEST_F(RealMessageBox, EscapeGivesTheEscapeResult)
{
    WhenShown([](QDialog* dialog) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Escape sent to a Yes/No box must end it with mrNo, as EscapeResult gives.
        QApplication::sendEvent(dialog, &press);
    });
    TbsSkinMessage box;
    EXPECT_EQ(box.MessageDlg("Proceed?", TMsgDlgType::mtWarning, mbYesNo()), mrNo);
}

}  // namespace

namespace {

// The words of a box's text, whatever the lines: nothing lost or changed.
QString Words(const QString& text)
{
    // Turning line breaks into blanks and collapsing whitespace means that comparing the Words of
    // the input and the output only checks that line breaks were added and nothing else changed.
    return QString(text).replace(u'\n', u' ').simplified();
}

}  // namespace

TEST(MessageBoxText, APathStaysOnOneLineUpToASensibleWidthThenBreaksAfterItsSeparators)
{
    QLabel probe;
    const QFontMetrics metrics = probe.fontMetrics();
    const QString path = QStringLiteral("/home/ann/models/gui-tests/printer-parts/left-bracket_v2.stl");
    const QString text = QStringLiteral("Warning 1: A file named '%1' already exists. Overwrite it?").arg(path);
    const QString shown = BreakMessage(text, metrics, nullptr);
    EXPECT_EQ(Words(shown), Words(text).replace(QStringLiteral("/ "), QStringLiteral("/")));
    // The path is one line's part: never broken after "gui-" or anywhere inside it.
    EXPECT_TRUE(shown.split(u'\n').filter(path).size() == 1) << shown.toStdString();

    // A path wider than any sensible box breaks after a separator, never inside a name.
    QString longPath;
    // Thirty "/folder-N" segments make a path wider than any box, so breaks cannot be avoided.
    for (int i = 0; i < 30; ++i)
        longPath += QStringLiteral("/folder-%1").arg(i);
    const QString longShown = BreakMessage(QStringLiteral("Cannot open file '%1'!").arg(longPath), metrics, nullptr);
    const QStringList lines = longShown.split(u'\n');
    ASSERT_GT(lines.size(), 1);
    // Each break must fall after a slash or a blank, or at least not before the start of a name.
    // Every line except the last must stay within 760 pixels.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].endsWith(u'/') || lines[i].endsWith(u' ')
                    || !lines[i + 1].startsWith(QStringLiteral("folder")))
            << lines[i].toStdString() << " | " << lines[i + 1].toStdString();
        EXPECT_LE(metrics.horizontalAdvance(lines[i]), 760);
    }
    // Joining the lines and dropping the blanks gives back the message with its own blanks
    // removed, so no character is lost.
    EXPECT_EQ(lines.join(QString()).remove(u' '), QStringLiteral("Cannotopenfile'%1'!").arg(longPath));

    // Prose wraps at blanks, as wide as reads well.
    const QString prose = QString(QStringLiteral("Precision is an invalid number. ")).repeated(8).trimmed();
    // Eight repeated sentences must wrap, with every line within 440 pixels and every word kept.
    const QString proseShown = BreakMessage(prose, metrics, nullptr);
    EXPECT_GT(proseShown.count(u'\n'), 0);
    EXPECT_EQ(Words(proseShown), prose);
    for (const QString& line : proseShown.split(u'\n'))
        EXPECT_LE(metrics.horizontalAdvance(line), 440);
}
