// Every caption of the main window and of the search window shows whole in
// every shipped language: measured with the fonts the controls draw with.
#include "main_window_fixture.h"

#include "localization/TarqStrings.h"
#include "search/SearchFrm.h"
#include "support/CaptionFit.h"
#include "support/TarqPanel.h"

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTreeView>

namespace {

// Collects the language codes, sorted by file name, from the files in the source tree that match
// tarq_*.ini.
QStringList ShippedLanguages()
{
    QStringList codes;
    // Dropping the five-character prefix and the four-character extension leaves the code; for
    // tarq_DEU.ini (12 characters), mid(5, 3) gives "DEU".
    for (const QString& name : QDir(QStringLiteral(TARQ_SOURCE_DIR "/resources/Lang"))
                                   .entryList({QStringLiteral("tarq_*.ini")}, QDir::Files, QDir::Name))
        codes << name.mid(5, name.size() - 9);
    return codes;
}

QString Where(const QWidget* w)
{
    // Names a control in a report by its object name and class, for example "btnRepair
    // (QPushButton)".
    return w->objectName() + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) + u')';
}

// What is cut off among the named, visible controls below Root.
QStringList CutCaptions(QWidget* Root)
{
    QStringList problems;
    // findChildren searches recursively, so controls nested in panels at any depth are checked,
    // each against its own parent.
    QList<QWidget*> widgets = Root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Unnamed widgets, Qt's internal ones (named qt_...) and hidden ones are skipped, so only
        // named controls that are visible are reported.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_")) || !w->isVisible())
            continue;
        // Inside its parent, where it can be seen.
        const QWidget* parent = w->parentWidget();
        // Nothing of a folded panel is on the screen.
        bool folded = false;
        // The walk stops below Root, so Root's own size is never tested. Any ancestor with zero
        // width or height marks the control folded, and it gets no check at all.
        for (const QWidget* a = parent; a && a != Root; a = a->parentWidget())
            folded = folded || a->width() == 0 || a->height() == 0;
        if (folded)
            continue;
        // The geometry is in the parent's coordinates, so it must lie inside the rectangle from
        // (0,0) to the parent's size. One pixel past an edge is enough to be reported.
        if (parent && !QRect(QPoint(0, 0), parent->size()).contains(w->geometry()))
            problems << Where(w) + QStringLiteral(" runs out of ") + parent->objectName();

        // The button is reported when its fit says it does not fit. It is also reported when its
        // laid-out lines, joined with spaces and normalised, do not give back the whole caption,
        // so lost words count as cut even when Fits is set.
        if (auto* button = dynamic_cast<TCaptionButton*>(w)) {
            const TCaptionFit fit = button->CurrentFit();
            const QString joined = CaptionShownText(fit.Lines.join(u' ')).simplified();
            if (!fit.Fits || joined != CaptionShownText(button->text()).simplified())
                problems << Where(w) + QStringLiteral(" cuts \"") + button->text() + u'"';
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            // A plain button is measured against the contents rectangle its style gives for this
            // text, not against the full widget width.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect box = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            if (CaptionWidth(button->fontMetrics(), button->text()) > box.width())
                problems << Where(w) + QStringLiteral(" cuts \"") + button->text() + u'"';
        } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
            // The size hint covers the box and the text together, so any hint wider than the
            // control means the text is clipped.
            if (check->sizeHint().width() > check->width())
                problems << Where(w) + QStringLiteral(" cuts \"") + check->text() + u'"';
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            // Empty labels have nothing to cut, and rich-text labels are not measured.
            if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
                continue;
            // A wrapping label is cut when the height it needs at its current width exceeds its
            // height. A single-line label is cut when its preferred width exceeds its width.
            const bool cut = label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                                               : label->sizeHint().width() > label->width();
            if (cut)
                problems << Where(w) + QStringLiteral(" cuts \"") + label->text() + u'"';
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            // 16 pixels of the box are kept beside the title; a 200-pixel-wide box holds titles up
            // to 184 pixels.
            if (CaptionWidth(group->fontMetrics(), group->title()) + 16 > group->width())
                problems << Where(w) + QStringLiteral(" cuts \"") + group->title() + u'"';
        } else if (auto* tree = qobject_cast<QTreeView*>(w)) {
            QHeaderView* header = tree->header();
            QFont bold = header->font();
            bold.setBold(true);  // as the skin draws the sections
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c))
                    continue;
                const QString title = tree->model()->headerData(c, Qt::Horizontal).toString();
                // Each visible section needs the bold title plus 12 pixels; a 100-pixel section
                // holds titles up to 88 pixels.
                if (QFontMetrics(bold).horizontalAdvance(title) + 12 > header->sectionSize(c))
                    problems << Where(w) + QStringLiteral(" cuts the column \"") + title + u'"';
            }
        }
    }
    // One control can appear more than once, for example a button that both runs out of its parent
    // and cuts its caption.
    return problems;
}

class CaptionsFitTest : public MainWindowTest {
protected:
    // The page shown by the page button with this tag, and for the Options
    // page its sub page.
    void ShowPage(int tag, int subTag = 1)
    {
        // The page button is looked up in the button group by its id. The Options page (tag 3)
        // also switches to the chosen sub page; for other tags subTag is ignored.
        Form->MainTabChange(Form->MainTabGroup->button(tag));
        if (tag == 3)
            Form->SubTabChange(subTag == 1 ? Form->btnOptionsSubTab : Form->btnAdvOptionsSubTab);
        // Runs pending events so the geometries reflect the new page before anything is measured.
        QApplication::processEvents();
    }

    // Each field must sit a fixed gap right of its label's right edge. For example, labTempDir at
    // x=10 with width 60 puts txtTempDir at 78. The source field starts 7 pixels past the wider of
    // the two file labels and ends 3 pixels before palRepairMidRight.
    void ExpectLayoutRules(const QString& code)
    {
        SCOPED_TRACE(code.toStdString());
        TMainForm& f = *Form;
        const auto right = [](const QWidget* w) { return w->x() + w->width(); };
        EXPECT_EQ(f.txtSrcFile->x(), std::max(right(f.labSelSrcFile), right(f.labSelDstFile)) + 7);
        EXPECT_EQ(f.txtSrcFile->width(), f.palRepairMidRight->x() - f.txtSrcFile->x() - 3);
        EXPECT_EQ(f.txtDstFile->geometry().left(), f.txtSrcFile->x());
        EXPECT_EQ(f.txtTempDir->x(), right(f.labTempDir) + 8);
        EXPECT_EQ(f.btnMoreDir->x(), right(f.txtTempDir) + 5);
        EXPECT_EQ(f.txtBufSize->x(), right(f.labBufSize) + 8);
        EXPECT_EQ(f.labBufSizeUnit->x(), right(f.txtBufSize) + 5);
        EXPECT_EQ(f.cmbLang->x(), right(f.labLanguage) + 8);
        EXPECT_EQ(f.labVersion->x(), right(f.labVersionPrompt) + 10);
        EXPECT_EQ(f.labHomepage->x(), right(f.labHomepagePrompt) + 10);
        EXPECT_EQ(f.labSupportCenter->x(), right(f.labSupportCenterPrompt) + 10);
        // The page buttons stay clear of the banner and its 64-bit mark.
        const QWidget* banner = f.img64bit->isVisible() ? f.img64bit : f.imgBanner;
        // The banner's right edge and each tab's left edge are both mapped into window
        // coordinates, so they compare even when their parents differ. The 64-bit mark is the edge
        // whenever it is visible.
        const int bannerRight = banner->mapTo(&f, QPoint(banner->width(), 0)).x();
        for (QPushButton* tab : {f.btnRepairTab, f.btnBatchRepairTab, f.btnOptionsTab, f.btnAboutTab})
            EXPECT_GE(tab->mapTo(&f, QPoint(0, 0)).x(), bannerRight) << tab->objectName().toStdString();
    }
};

TEST_F(CaptionsFitTest, EveryCaptionOfTheMainWindowShowsWholeInEveryShippedLanguage)
{
    Start();
    const QStringList codes = ShippedLanguages();
    // Requiring at least 11 files makes a wrong or empty folder fail instead of passing with no
    // language checked.
    ASSERT_GE(codes.size(), 11);
    for (const QString& code : codes) {
        SelectLanguage(code);
        QStringList problems;
        // Pages 1 to 4 are checked in turn, the Options page (3) with both of its sub pages.
        for (const auto& [tag, sub] : {std::pair{1, 1}, {2, 1}, {3, 1}, {3, 2}, {4, 1}}) {
            ShowPage(tag, sub);
            problems << CutCaptions(Form.get());
        }
        // The Start/Stop buttons with their stop captions, as during a run.
        ShowPage(1);
        // Both run buttons are measured with the stop caption too. They are then set back to the
        // start caption before the next language.
        Form->btnRepair->setText(SStopRepairCaption);
        problems << CutCaptions(Form.get());
        ShowPage(2);
        Form->btnRepairFiles->setText(SStopRepairCaption);
        problems << CutCaptions(Form.get());
        Form->btnRepair->setText(SStartRepairCaption);
        Form->btnRepairFiles->setText(SStartRepairCaption);
        // Controls outside the page panels are seen on every page, so one fault would otherwise be
        // listed several times.
        problems.removeDuplicates();
        EXPECT_TRUE(problems.isEmpty()) << code.toStdString() << ":\n" << problems.join(u'\n').toStdString();
        ExpectLayoutRules(code);
    }
}

TEST_F(CaptionsFitTest, EveryCaptionOfTheSearchWindowShowsWholeInEveryShippedLanguage)
{
    Start();
    // The search window is shown once. For each language, InitUI re-applies its texts, and it is
    // measured with the advanced options both hidden and shown.
    TSearchForm search;
    search.show();
    QApplication::processEvents();
    for (const QString& code : ShippedLanguages()) {
        SelectLanguage(code);
        search.InitUI();
        QStringList problems = CutCaptions(&search);
        search.btnAdvOptions->click();  // the advanced options shown
        QApplication::processEvents();
        problems << CutCaptions(&search);
        // The second click hides the advanced options again, so the next language starts from the
        // same state.
        search.btnAdvOptions->click();
        QApplication::processEvents();
        problems.removeDuplicates();
        EXPECT_TRUE(problems.isEmpty()) << code.toStdString() << ":\n" << problems.join(u'\n').toStdString();
    }
}

}  // namespace
