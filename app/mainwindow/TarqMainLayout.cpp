// The main window's texts and layout, page switching, the About page, links
// and help.
#include "mainwindow/DialogFilter.h"
#include "mainwindow/TarqMain.h"

#include "localization/AppLang.h"
#include "localization/LangIniFile.h"
#include "localization/SpecStrings.h"
#include "localization/TarqLoadStr.h"
#include "localization/TarqStrings.h"
#include "mainwindow/Artwork.h"
#include "mainwindow/ClickLabel.h"
#include "platform/Application.h"
#include "platform/Format.h"
#include "platform/Shell.h"
#include "support/CaptionFit.h"
#include "support/DragEdit.h"
#include "support/TarqInfo.h"
#include "support/TarqPanel.h"
#include "support/TarqUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Lays out the main window from its localized texts: ApplyLangStrings loads the language's skin,
// sets each caption and then sizes and places the widgets page by page from the measured text, so
// layout steps run after the texts they measure. LayoutHeaderButtons fits the four page buttons
// into the header and LayoutFooter lines up the footer buttons. MainTabChange and SubTabChange
// show one page panel chosen by the sender's "Tag" property and keep the button group's checked
// button in step. The link handlers hand URLs, localized when a language is loaded, to ShellOpen.
// HeaderHeight is the 74-pixel band that paintEvent paints as the header and on whose bottom edge
// the page buttons sit.
constexpr int HeaderHeight = 74;

// Labels size themselves to their text, as auto-sized labels do.
void SetLabel(QLabel* label, const QString& text)
{
    label->setText(text);
    // Polishing first makes adjustSize measure with the style's font rather than the default one.
    label->ensurePolished();
    label->adjustSize();
}

int TextWidth(const QWidget* widget, const QString& text)
{
    // Ampersands are dropped before measuring, so mnemonic markers add no width.
    QString shown = text;
    shown.remove(u'&');
    return widget->fontMetrics().horizontalAdvance(shown);
}

// Widens a right-aligned button to its caption; its right edge stays.
void FitButtonLeftwards(QPushButton* button, int minWidth)
{
    const int right = button->x() + button->width();
    // The caption gets 28 pixels of padding; for example a 100-pixel caption with a 130 minimum
    // gives 130, and a 120-pixel one gives 148.
    const int width = std::max(minWidth, TextWidth(button, button->text()) + 28);
    button->setGeometry(right - width, button->y(), width, button->height());
}

// Gauge and percent at the left, the consumed time at the right; the gauge
// takes what the texts leave, so that a full "100%" text never runs into the time.
void LayoutProgressRow(QWidget* panel, QProgressBar* gauge, QLabel* percent, QLabel* prompt, QLabel* time)
{
    // Placed right to left: the time flush with the panel's right edge, then the prompt just left
    // of it.
    time->move(panel->width() - time->width(), time->y());
    prompt->move(time->x() - prompt->width(), prompt->y());
    const int fullPercent = percent->fontMetrics().horizontalAdvance(Format(SGaugePercentCompleted, 100u));
    // Leaves 24 pixels before the prompt, room for a full "100%" text and a 12-pixel gap; for
    // example a prompt at 600 and a 60-pixel percent give 504, clamped down to 470.
    const int gaugeWidth = std::clamp(prompt->x() - 24 - fullPercent - 12, 80, 470);
    gauge->setGeometry(0, gauge->y(), gaugeWidth, gauge->height());
    percent->move(gaugeWidth + 12, percent->y());
}

}  // namespace

void TTarqMainForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The whole form gets the page color first, then the header band is painted over its top.
    painter.fillRect(rect(), Palette::Page);
    PaintHeaderBackground(painter, QRect(0, 0, width(), HeaderHeight));
}

void TTarqMainForm::LoadLangStrings()
{
    // Without a current language a default TAppLang chooses the ini file.
    const TAppLang fallback;
    const TAppLang& lang = CurrentAppLang ? *CurrentAppLang : fallback;
    const TLangIniFile iniFile(lang.GetLangIniFileName(FStartup.ProgramPath));
    ReadLangStrings(&iniFile);
}

void TTarqMainForm::ReadLangStrings(const TLangIniFile* IniFile)
{
    LoadStrings(IniFile);
    LoadStandardResStrings(IniFile, TSkinTextList::Active().Lines, EnglishStandardResStrings());
}

void TTarqMainForm::InitImageButtonSkin()
{
    // The skin is loaded only when a language is current, but the skin data is pointed at the
    // stored skin and applied either way.
    if (CurrentAppLang)
        CurrentAppLang->LoadSkinFromResource(&bsImgBtnCompressedStoredSkin.StyleSheet, QStringLiteral("BUTTON_SKIN"));
    bsImgBtnSkinData.CompressedStoredSkin = &bsImgBtnCompressedStoredSkin;
    ApplyWindowSkin();
}

void TTarqMainForm::ApplyLangStrings()
{
    // 1. The image-button skin of the language.
    InitImageButtonSkin();
    // The 64-bit picture is swapped only while it is shown; a picture that fails to load keeps the
    // old pixmap.
    if (CurrentAppLang && img64bit->isVisibleTo(palHeader)) {
        QImage picture;
        CurrentAppLang->LoadJPEGFromResource(&picture, QStringLiteral("IMAGE_64BIT"));
        if (!picture.isNull())
            img64bit->setPixmap(QPixmap::fromImage(picture));
    }

    // 2. Title and help file.
    setWindowTitle(ProductTitle);
    if (CurrentAppLang)
        SetApplicationHelpFile(CurrentAppLang->GetHelpFileName(FStartup.ProgramPath));

    // 3. Page buttons.
    btnRepairTab->setText(SRepairTabCaption);
    btnBatchRepairTab->setText(SBatchRepairTabCaption);
    btnOptionsTab->setText(SOptionsTabCaption);
    btnAboutTab->setText(SAboutTabCaption);
    // Strong focus lets Tab reach the page buttons.
    for (QPushButton* button :
         {btnRepairTab, btnBatchRepairTab, btnOptionsTab, btnAboutTab, btnOptionsSubTab, btnAdvOptionsSubTab})
        button->setFocusPolicy(Qt::StrongFocus);
    // Must follow the captions above, since it measures them.
    LayoutHeaderButtons();

    // 4. Source and target rows: the edit boxes start after the longer label.
    SetLabel(labSelSrcFile, SSelSrcFileLabel);
    SetLabel(labSelDstFile, SSelDstFileLabel);
    // Both edit boxes start 7 pixels after whichever label ends further right and end 3 pixels
    // before palRepairMidRight, with the width kept non-negative.
    const int editLeft
        = std::max(labSelSrcFile->x() + labSelSrcFile->width() + 7, labSelDstFile->x() + labSelDstFile->width() + 7);
    const int editWidth = std::max(0, palRepairMidRight->x() - editLeft - 3);
    txtSrcFile->setGeometry(editLeft, txtSrcFile->y(), editWidth, txtSrcFile->height());
    txtDstFile->setGeometry(editLeft, txtDstFile->y(), editWidth, txtDstFile->height());

    // 5. Dialog filters.
    SetDialogFilter(OpenDialog, SOpenFilter);
    SetDialogFilter(SaveDialog, SSaveFilter);

    // 6. Repair page and footer. A running repair keeps showing its stop
    // button, its percent and its running clock.
    btnRepair->setText(FInRepair ? SStopRepairCaption : SStartRepairCaption);
    // The progress row spans the log and its scroll bar together.
    palProgress->setGeometry(txtRepairLog->x(), palProgress->y(), txtRepairLog->width() + vsbRepairLog->width(),
                             palProgress->height());
    // A running repair shows the gauge's current percent; otherwise 0.
    SetLabel(labProgress, Format(SGaugePercentCompleted, static_cast<unsigned>(FInRepair ? Gauge->value() : 0)));
    SetLabel(labConsumedTimePrompt, SConsumedTimePromptLabel);
    SetLabel(labConsumedTime, FormatElapsedTime(SConsumedTimeLabel, FInRepair ? DateTimeNow() - FStartTime : 0.0));
    LayoutProgressRow(palProgress, Gauge, labProgress, labConsumedTimePrompt, labConsumedTime);
    SetLabel(labRepairLogPrompt, SRepairLogPrompt);
    btnSaveLog->setText(SSaveLogCaption);
    FitButtonLeftwards(btnSaveLog, 130);
    btnHelp->setText(SHelpCaption);
    btnFacebook->setText(SFacebookCaption);
    btnFeedback->setText(SFeedbackCaption);
    // Runs after the three footer captions are set, since it sizes the buttons to them.
    LayoutFooter();

    // 7. Batch page. The button column is as wide as its longest caption; the
    // list takes the rest.
    btnRepairFiles->setText(FInBatchRepair ? SStopRepairCaption : SStartRepairCaption);
    btnAddFiles->setText(SAddFilesCaption);
    btnSearchFiles->setText(SSearchFilesCaption);
    btnRemoveFiles->setText(SRemoveFilesCaption);
    btnRemoveAll->setText(SRemoveAllCaption);
    {
        // The column is at least 110 and at most 240 pixels, each caption plus 32 (the Repair
        // button measured bold); the list gets 955 - 40 - 12 - column, for example 753 for a 150
        // column, with the buttons at x = 20 + 753 + 12 = 785.
        constexpr int formWidth = 955, margin = 20, gap = 12;
        int column = 110;
        for (QPushButton* button : {btnRepairFiles, btnAddFiles, btnSearchFiles, btnRemoveFiles, btnRemoveAll}) {
            QFont font = button->font();
            if (button == btnRepairFiles)
                font.setBold(true);
            column = std::max(column, QFontMetrics(font).horizontalAdvance(QString(button->text()).remove(u'&')) + 32);
        }
        column = std::min(column, 240);
        const int listWidth = formWidth - 2 * margin - gap - column;
        palSrcFileList->resize(listWidth, palSrcFileList->height());
        FileList->resize(listWidth, FileList->height());
        for (QPushButton* button : {btnRepairFiles, btnAddFiles, btnSearchFiles, btnRemoveFiles, btnRemoveAll})
            button->setGeometry(margin + listWidth + gap, button->y(), column, button->height());
    }
    palBatchProgress->setGeometry(palSrcFileList->x(), palBatchProgress->y(), palSrcFileList->width(),
                                  palBatchProgress->height());
    SetLabel(labBatchProgress,
             Format(SGaugePercentCompleted, static_cast<unsigned>(FInBatchRepair ? BatchGauge->value() : 0)));
    SetLabel(labBatchConsumedTimePrompt, SConsumedTimePromptLabel);
    SetLabel(labBatchConsumedTime,
             FormatElapsedTime(SConsumedTimeLabel, FInBatchRepair ? DateTimeNow() - FBatchStartTime : 0.0));
    LayoutProgressRow(palBatchProgress, BatchGauge, labBatchProgress, labBatchConsumedTimePrompt, labBatchConsumedTime);
    SetLabel(labBatchFileListPrompt, SBatchFileListPromptLabel);
    FileList->setHeaderLabels({SBatchSrcFileNameColumn, SBatchDstFileNameColumn, SBatchRepairStatusColumn});
    {
        // The status column as wide as its header needs; the two names share the rest.
        QFont bold = FileList->header()->font();
        bold.setBold(true);
        // The status column gets at least 189 pixels; for example a 700-pixel viewport gives 189
        // to it and 255 to each name column.
        const int status = std::max(189, QFontMetrics(bold).horizontalAdvance(SBatchRepairStatusColumn) + 24);
        const int names = std::max(0, FileList->viewport()->width() - status) / 2;
        FileList->setColumnWidth(0, names);
        FileList->setColumnWidth(1, names);
        FileList->setColumnWidth(2, status);
    }
    // Redoes each row's status text in the new language.
    ApplyBatchStatusTexts();
    btnBatchSaveLog->setText(SSaveLogCaption);
    FitButtonLeftwards(btnBatchSaveLog, 130);

    // 8. Options page; the Advanced Options rows follow their label widths.
    btnOptionsSubTab->setText(SOptionsSubTabCaption);
    btnAdvOptionsSubTab->setText(SAdvancedOptionsSubTabCaption);
    SetLabel(labTempDir, STempDirPromptLabel);
    SetLabel(labBufSize, SInternalBufSizeLabel);
    SetLabel(labBufSizeUnit, SSizeByteUnit);
    chkAutoUpdate->setText(SAutoUpdate);
    for (QCheckBox* check : {chkAutoUpdate, chkOpenFixed}) {
        const int room = check->parentWidget()->width() - check->x() - 16;
        // Each check box is at least 560 pixels wide, or its size hint if wider, but stops 16
        // pixels short of its parent's right edge.
        check->resize(std::min(room, std::max(560, check->sizeHint().width())), check->height());
    }
    SetLabel(labLanguage, SLanguagePromptLabel);
    // Each edit sits 8 pixels after its label, and the browse button or unit label 5 pixels after
    // its edit.
    txtTempDir->move(labTempDir->x() + labTempDir->width() + 8, txtTempDir->y());
    btnMoreDir->move(txtTempDir->x() + txtTempDir->width() + 5, btnMoreDir->y());
    txtBufSize->move(labBufSize->x() + labBufSize->width() + 8, txtBufSize->y());
    labBufSizeUnit->move(txtBufSize->x() + txtBufSize->width() + 5, labBufSizeUnit->y());
    cmbLang->move(labLanguage->x() + labLanguage->width() + 8, cmbLang->y());

    // 9. About page.
    SetLabel(labVersionPrompt, SVersionPrompt);
    labVersion->move(labVersionPrompt->x() + labVersionPrompt->width() + 10, labVersion->y());
    SetLabel(labCopyright, Format(SCopyright, QDate::currentDate().year()));
    SetLabel(labHomepagePrompt, SHomepagePrompt);
    // Moved before its text is set: its place depends only on the prompt's width.
    labHomepage->move(labHomepagePrompt->x() + labHomepagePrompt->width() + 10, labHomepage->y());
    SetLabel(labHomepage, CurrentAppLang ? CurrentAppLang->LocalizeURL(ProductURL) : ProductURL);
    SetLabel(labSupportCenterPrompt, SSupportCenterPrompt);
    labSupportCenter->move(labSupportCenterPrompt->x() + labSupportCenterPrompt->width() + 10, labSupportCenter->y());
    SetLabel(labSupportCenter, CurrentAppLang ? CurrentAppLang->LocalizeURL(SupportURL) : SupportURL);
    labCopyrightNotice->setText(SCopyrightNotice);
    // The notice's height is fixed to what its wrapped text needs at the current width.
    labCopyrightNotice->setFixedHeight(labCopyrightNotice->heightForWidth(labCopyrightNotice->width()));

    // 10.
    InitAboutInfo();

    // 11. Hints.
    btnRepairTab->setToolTip(SbtnRepairTabHint);
    btnBatchRepairTab->setToolTip(SbtnBatchRepairTabHint);
    btnOptionsTab->setToolTip(SbtnOptionsTabHint);
    btnAboutTab->setToolTip(SbtnAboutTabHint);
    txtSrcFile->setToolTip(StxtSrcFileHint);
    btnSrcMore->setToolTip(SbtnSrcMoreHint);
    btnSrcSearch->setToolTip(SbtnSrcSearchHint);
    txtDstFile->setToolTip(StxtDstFileHint);
    btnDstMore->setToolTip(SbtnDstMoreHint);
    btnAddFiles->setToolTip(SbtnAddFilesHint);
    btnSearchFiles->setToolTip(SbtnSearchFilesHint);
    btnRemoveFiles->setToolTip(SbtnRemoveFilesHint);
    btnRemoveAll->setToolTip(SbtnRemoveAllHint);
    ApplyBatchAccessibleNames();

    // 12.
    if (!FInRepair)
        Timer->stop();
    // The property marks the connection as made, so calling ApplyLangStrings again does not
    // connect the scroll bar a second time.
    if (!vsbRepairLog->property("changeAttached").toBool()) {
        vsbRepairLog->setProperty("changeAttached", true);
        connect(vsbRepairLog, &QScrollBar::valueChanged, this, [this] { Guarded([this] { vsbRepairLogChange(); }); });
    }
}

void TTarqMainForm::LayoutHeaderButtons()
{
    // The page buttons sit at the right end of the header, each as wide as its
    // text, between the banner and the window's edge. Long captions first lose
    // padding, then share the room and wrap or shrink inside their buttons.
    constexpr int gap = 4;
    constexpr int rightMargin = 14;
    // The buttons start 8 pixels after the 64-bit picture when it shows, otherwise after the
    // banner.
    const QWidget* leftOf = img64bit->isVisibleTo(palHeader) ? img64bit : imgBanner;
    const int left = leftOf->x() + leftOf->width() + 8;
    palRightHeader->setGeometry(left, 0, palHeader->width() - left, palRightHeader->height());
    // The room leaves out the right margin and the three gaps between the four buttons.
    const int room = palRightHeader->width() - rightMargin - 3 * gap;
    // Listed right to left: About is placed first, at the right end.
    QPushButton* order[] = {btnAboutTab, btnOptionsTab, btnBatchRepairTab, btnRepairTab};
    int natural[4];  // caption on one line
    int wrapped[4];  // caption on two lines, broken at the best blank
    for (int k = 0; k < 4; ++k) {
        QPushButton* button = order[k];
        button->ensurePolished();
        const QFontMetrics metrics(button->font());
        const QString shown = CaptionShownText(button->text());
        const int extra = button->iconSize().width() + 4;
        natural[k] = metrics.horizontalAdvance(shown) + extra;
        wrapped[k] = natural[k];
        // For each blank after the first character the wrapped width is the wider of the two
        // halves, and the narrowest such split is kept; a caption with no blank keeps its natural
        // width.
        for (qsizetype at = shown.indexOf(u' '); at > 0; at = shown.indexOf(u' ', at + 1))
            wrapped[k] = std::min(
                wrapped[k],
                std::max(metrics.horizontalAdvance(shown.left(at)), metrics.horizontalAdvance(shown.mid(at + 1)))
                    + extra);
    }
    const auto sum = [](const int* widths) { return widths[0] + widths[1] + widths[2] + widths[3]; };
    // Padding around each caption: generous when there is room, less when not.
    int padding = 40;
    // The padding drops from 40 to 32 in steps of 4 while the natural widths do not fit.
    while (padding > 32 && sum(natural) + 4 * padding > room)
        padding -= 4;
    // Still too long: the longest captions go on two lines, one by one.
    int chosen[4] = {natural[0], natural[1], natural[2], natural[3]};
    bool twoLines = false;
    // Each pass wraps the caption that saves the most width, each caption at most once, until the
    // row fits or no caption can save more.
    while (sum(chosen) + 4 * padding > room) {
        int best = -1;
        for (int k = 0; k < 4; ++k)
            if (chosen[k] > wrapped[k] && (best < 0 || chosen[k] - wrapped[k] > chosen[best] - wrapped[best]))
                best = k;
        if (best < 0)
            break;
        chosen[best] = wrapped[best];
        twoLines = true;
    }
    // And when even that is too long, each gets its share and a smaller font.
    const int total = sum(chosen);
    const bool shrink = total + 4 * padding > room;
    // Buttons grow to 46 pixels when any caption wraps or shrinks, otherwise 36; either way they
    // sit on the header's bottom edge.
    const int height = twoLines || shrink ? 46 : 36;
    int x = palRightHeader->width() - rightMargin;
    for (int k = 0; k < 4; ++k) {
        // When shrinking, each button gets a share of the room minus padding in proportion to its
        // width, plus padding; otherwise it takes its caption plus padding, but no less than
        // room/4 capped at 96. For example room 400, padding 32 and a 50-pixel caption give
        // max(82, 96) = 96.
        const int w = shrink ? (room - 4 * padding) * chosen[k] / total + padding
                             : std::max(padding + chosen[k], std::min(96, room / 4));
        x -= w;
        order[k]->setGeometry(x, HeaderHeight - height, w, height);
        x -= gap;
    }
}

void TTarqMainForm::LayoutFooter()
{
    // Footer buttons run left to right from Help's position, each its text plus icon plus 20
    // pixels, 12 pixels apart.
    int x = btnHelp->x();
    for (QPushButton* button : {btnHelp, btnFacebook, btnFeedback}) {
        const int w = TextWidth(button, button->text()) + button->iconSize().width() + 20;
        button->setGeometry(x, button->y(), w, button->height());
        x += w + 12;
    }
    // The footer keeps the width the current page gives it.
    if (btnFeedback->isVisibleTo(palLeftFooter))
        palLeftFooter->resize(btnFeedback->x() + btnFeedback->width(), palLeftFooter->height());
    else if (btnHelp->isVisibleTo(palLeftFooter))
        palLeftFooter->resize(btnHelp->x() + btnHelp->width(), palLeftFooter->height());
}

void TTarqMainForm::InitAboutInfo()
{
    btnFacebookImage->show();
    // Right-aligns the image with the About button, so it relies on LayoutHeaderButtons having
    // placed that button first.
    btnFacebookImage->move(btnAboutTab->x() + btnAboutTab->width() - btnFacebookImage->width(), btnFacebookImage->y());
    palRightHeader->update();
    labTitle->setText(ProductTitle);
    labTitle->ensurePolished();
    labTitle->adjustSize();
    SetLabel(labVersion, GetFileVersionText(FStartup.ProgramPath, 2));
}

// ---- page switching -------------------------------------------------------------

void TTarqMainForm::ShowPage(TTarqPanel* Panel, QWidget* Parent)
{
    if (Panel->parentWidget() != Parent)
        Panel->setParent(Parent);
    Panel->show();
    // Lowering puts the page below its siblings in stacking order.
    Panel->lower();
}

void TTarqMainForm::MainTabChange(QObject* Sender)
{
    // A null sender gives 0, which hides every page and the footer buttons and shows nothing in
    // their place.
    FActiveMainTabIndex = Sender ? Sender->property("Tag").toInt() : 0;
    for (TTarqPanel* panel :
         {palRepairTab, palBatchRepairTab, palOptionsTab, palOptionsSubTab, palAdvOptionsSubTab, palAboutTab})
        panel->hide();
    for (QPushButton* button : {btnHelp, btnFacebook, btnFeedback})
        button->hide();

    switch (FActiveMainTabIndex) {
    case 1:
    case 2:
        // The Repair and Batch pages share the page-colored footer with all three buttons.
        ShowPage(FActiveMainTabIndex == 1 ? palRepairTab : palBatchRepairTab, this);
        btnHelp->show();
        btnFacebook->show();
        btnFeedback->show();
        palLeftFooter->SetColor(Palette::Page);
        palLeftFooter->show();
        palLeftFooter->resize(btnFeedback->x() + btnFeedback->width(), palLeftFooter->height());
        break;
    case 3:
        ShowPage(palOptionsTab, this);
        // The Options page reopens whichever sub page's button is checked.
        SubTabChange(btnAdvOptionsSubTab->isChecked() ? btnAdvOptionsSubTab : btnOptionsSubTab);
        btnHelp->show();
        palLeftFooter->SetColor(Palette::Sidebar);
        palLeftFooter->show();
        palLeftFooter->resize(btnHelp->x() + btnHelp->width(), palLeftFooter->height());
        break;
    case 4:
        ShowPage(palAboutTab, this);
        // The About page has no footer.
        palLeftFooter->hide();
        break;
    default: break;
    }
    // The page button of the page shown is the one down, whoever asked.
    if (auto* button = MainTabGroup->button(FActiveMainTabIndex))
        button->setChecked(true);
}

void TTarqMainForm::SubTabChange(QObject* Sender)
{
    // Any Tag other than 1 or 2 leaves both sub pages hidden.
    FActiveSubTabIndex = Sender ? Sender->property("Tag").toInt() : 0;
    palOptionsSubTab->hide();
    palAdvOptionsSubTab->hide();
    if (FActiveSubTabIndex == 1) {
        btnOptionsSubTab->setChecked(true);
        ShowPage(palOptionsSubTab, palOptionsTab);
    } else if (FActiveSubTabIndex == 2) {
        btnAdvOptionsSubTab->setChecked(true);
        ShowPage(palAdvOptionsSubTab, palOptionsTab);
    }
}

// ---- links and help -------------------------------------------------------------

void TTarqMainForm::OpenLink(const QString& URL)
{
    // A link the desktop cannot open fails silently.
    ShellOpen(AddTrackingCode(URL), QStringLiteral("open"), this);
}

void TTarqMainForm::labHomepageClick()
{
    // The label's text is the URL that ApplyLangStrings set on it, localized when a language is
    // current.
    OpenLink(labHomepage->text());
}

void TTarqMainForm::labSupportCenterClick()
{
    OpenLink(labSupportCenter->text());
}

void TTarqMainForm::imgLogoClick()
{
    OpenLink(CurrentAppLang ? CurrentAppLang->LocalizeURL(MakerHomePageURL()) : MakerHomePageURL());
}

void TTarqMainForm::btnFacebookClick()
{
    OpenLink(FacebookURL);
}

void TTarqMainForm::btnFacebookImageClick()
{
    OpenLink(FacebookURL);
}

void TTarqMainForm::btnFeedbackClick()
{
    OpenLink(CurrentAppLang ? CurrentAppLang->LocalizeURL(FeedbackURL) : FeedbackURL);
}

void TTarqMainForm::btnHelpClick()
{
    FormHelp();
}

bool TTarqMainForm::FormHelp()
{
    // Returns true whatever ShellOpen does with the help file.
    ShellOpen(ApplicationHelpFile(), QStringLiteral("open"), this);
    return true;
}
