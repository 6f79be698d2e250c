// The main window's construction: its components, their places, the handlers
// they call, and the window's creation, first showing and destruction.
#include "mainwindow/TarqMain.h"

#include "localization/AppLang.h"
#include "localization/TarqStrings.h"
#include "mainwindow/Artwork.h"
#include "mainwindow/ClickLabel.h"
#include "mainwindow/MainSkin.h"
#include "platform/Application.h"
#include "repair/MessageWindow.h"
#include "settings/Setting.h"
#include "support/CaptionFit.h"
#include "support/DragEdit.h"
#include "support/TarqCtrlUtils.h"
#include "support/TarqPanel.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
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

// A line of 56 dashes. GetSettingInfo uses it to frame the settings listing.
const QString SeparatorLine = QString(56, u'-');
const QString ProductTitle = QStringLiteral("Meshwright");

// Empty until FormCreate copies them from the loaded settings.
QString ProductURL;
QString SupportURL;
QString FacebookURL;
QString FeedbackURL;

QString MakerHomePageURL()
{
    return QStringLiteral("https://") + MakerWebHost + u'/';
}

TMainFormStartup DefaultStartup()
{
    TMainFormStartup startup;
    // The first argument is the program itself, so only the rest are kept.
    startup.ProgramPath = ApplicationFilePath();
    const QStringList args = QCoreApplication::arguments();
    startup.Arguments = args.mid(1);
    return startup;
}

namespace {

// Set only by TerminateApplication and cleared only by ResetApplicationTerminated. It is not tied
// to any window.
bool g_Terminated = false;

// Fixed window geometry. Pages start below the 74-pixel header and are 545 - 74 = 471 high, so
// they reach the window's bottom. The 33-pixel footer at y 512 overlaps their last strip.
constexpr int FormWidth = 955;
constexpr int FormHeight = 545;
constexpr int HeaderHeight = 74;
constexpr int FooterHeight = 33;
constexpr int PageHeight = FormHeight - HeaderHeight;
constexpr int Margin = 20;
constexpr int SubTabsWidth = 158;
constexpr int ScrollBarWidth = 14;

// Every panel is created without a bevel and with the given colour and transparency. The header
// panels pass an empty colour and are transparent.
TTarqPanel* NewPanel(QWidget* parent, const char* name, const QColor& color, bool transparent = false)
{
    auto* panel = new TTarqPanel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->SetBevelOuter(TPanelBevel::bvNone);
    panel->SetColor(color);
    panel->SetTransparent(transparent);
    return panel;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QRect& geometry)
{
    // Translated captions run longer than the English ones the sizes were made for.
    auto* button = new TCaptionButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

// Labels are only placed, not sized. Their size is left to Qt and the text set later.
QLabel* NewLabel(QWidget* parent, const char* name, const QPoint& at)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(at);
    return label;
}

}  // namespace

bool ApplicationTerminated()
{
    return g_Terminated;
}

void TerminateApplication()
{
    // The flag is set before quit, so code still running while the event loop winds down can see
    // it.
    g_Terminated = true;
    QCoreApplication::quit();
}

void ResetApplicationTerminated()
{
    g_Terminated = false;
}

// The flags give a title bar with minimise and close buttons but no maximise, which fits the fixed
// size. The skin objects are wired before CreateComponents because ApplyWindowSkin, at its end,
// reads their sheets.
TTarqMainForm::TTarqMainForm(const TMainFormStartup& Startup, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                  | Qt::WindowCloseButtonHint),
      bsSkinMessage(this), FStartup(Startup)
{
    setObjectName(QStringLiteral("MainForm"));
    // An empty program path from the caller is replaced by the running program's own path.
    if (FStartup.ProgramPath.isEmpty())
        FStartup.ProgramPath = ApplicationFilePath();

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    // Tooltips appear even while the window is inactive.
    setAttribute(Qt::WA_AlwaysShowToolTips, true);

    bsCompressedStoredSkin.StyleSheet = MainSkinStyleSheet();
    bsSkinData.CompressedStoredSkin = &bsCompressedStoredSkin;
    // The main and dialog skins have separate sheets but share the same active text list.
    bsSkinData.ResourceStrData = &TSkinTextList::Active();
    bsDialogCompressedStoredSkin.StyleSheet = DialogSkinStyleSheet();
    bsDialogSkinData.CompressedStoredSkin = &bsDialogCompressedStoredSkin;
    bsDialogSkinData.ResourceStrData = &TSkinTextList::Active();
    bsImgBtnSkinData.CompressedStoredSkin = &bsImgBtnCompressedStoredSkin;
    bsSkinHint.StyleSheet = HintStyleSheet();
    bsSkinMessage.SkinData = &bsDialogSkinData;
    bsSkinMessage.CtrlSkinData = &bsSkinData;

    CreateComponents();
    // Set after the children exist. FormCreate sets the same size again.
    setFixedSize(FormWidth, FormHeight);
}

TTarqMainForm::~TTarqMainForm()
{
    // FormDestroy returns at once if a subclass destructor already ran it, or if FormCreate never
    // ran.
    FormDestroy();
    // The list outlives this class's members while the widget tears down its children.
    FileList->model()->disconnect(this);
}

void TTarqMainForm::CreateComponents()
{
    // Pages first, so that header and footer stay above them.
    CreateRepairPage();
    // The order matters: the header and footer are created after the pages so they lie above them
    // in stacking order. The footer overlaps the pages' bottom strip.
    CreateBatchPage();
    CreateOptionsPage();
    CreateAboutPage();
    CreateHeader();
    CreateFooter();

    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    // Qt's own dialog widget is used rather than the platform's, and ClearFileDialogName looks up
    // its child line edit by name.
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setSizeGripEnabled(true);

    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    SaveDialog->setSizeGripEnabled(true);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // Both timers tick every 60,000 ms, once a minute, but neither is started here.
    Timer->setInterval(60000);
    BatchTimer = new QTimer(this);
    BatchTimer->setObjectName(QStringLiteral("BatchTimer"));
    BatchTimer->setInterval(60000);

    HelpContents = AddHelpContentsAction(this);

    // Handlers are connected only once every widget exists, because ConnectHandlers uses them all.
    // The skin is applied last so it reaches every child.
    ConnectHandlers();
    ApplyWindowSkin();
}

void TTarqMainForm::CreateHeader()
{
    palHeader = NewPanel(this, "palHeader", QColor(), true);
    palHeader->setGeometry(0, 0, FormWidth, HeaderHeight);

    imgBanner = new QLabel(palHeader);
    imgBanner->setObjectName(QStringLiteral("imgBanner"));
    imgBanner->setGeometry(0, 0, 266, HeaderHeight);
    // The banner pixmap is painted at the label's own size, 266 by 74.
    imgBanner->setPixmap(PaintBanner(imgBanner->size()));

    img64bit = new QLabel(palHeader);
    img64bit->setObjectName(QStringLiteral("img64bit"));
    // Centred vertically: (74 - 32) / 2 = 21. Shown only in a build where pointers are 8 bytes.
    img64bit->setGeometry(imgBanner->width() + 4, (HeaderHeight - 32) / 2, 96, 32);
    img64bit->setVisible(sizeof(void*) == 8);

    palRightHeader = NewPanel(palHeader, "palRightHeader", QColor(), true);
    // The right header is 560 wide, so it starts at x = 955 - 560 = 395.
    palRightHeader->setGeometry(FormWidth - 560, 0, 560, HeaderHeight);

    MainTabGroup = new QButtonGroup(this);
    MainTabGroup->setExclusive(true);
    const struct {
        QPushButton** Button;
        const char* Name;
        TGlyph Glyph;
    } tabs[] = {
        {&btnRepairTab, "btnRepairTab", TGlyph::Repair},
        {&btnBatchRepairTab, "btnBatchRepairTab", TGlyph::Batch},
        {&btnOptionsTab, "btnOptionsTab", TGlyph::Options},
        {&btnAboutTab, "btnAboutTab", TGlyph::About},
    };
    // Tags and group ids start at 1, in step with the 1-based FActiveMainTabIndex that FormCreate
    // sets to 1.
    int tag = 1;
    for (const auto& tab : tabs) {
        // Each tab button sits on the header's bottom edge, at y = 74 - 36 = 38.
        QPushButton* button = NewButton(palRightHeader, tab.Name, QRect(0, HeaderHeight - 36, 110, 36));
        button->setCheckable(true);
        button->setProperty("tabButton", true);
        QFont tabFont = button->font();
        tabFont.setPixelSize(12);
        tabFont.setBold(true);
        button->setFont(tabFont);
        button->setProperty("Tag", tag);
        // The glyph is drawn once in a fixed light blue. It does not follow the checked state.
        button->setIcon(PaintGlyph(tab.Glyph, QColor(0x7f, 0xb6, 0xdc), 16));
        button->setCursor(Qt::PointingHandCursor);
        MainTabGroup->addButton(button, tag);
        *tab.Button = button;
        ++tag;
    }
    // The repair tab starts checked; FormShow shows its page.
    btnRepairTab->setChecked(true);

    btnFacebookImage = NewButton(palRightHeader, "btnFacebookImage", QRect(0, 4, 28, 22));
    btnFacebookImage->setProperty("skinElement", QStringLiteral("followbutton"));
    btnFacebookImage->setIcon(PaintGlyph(TGlyph::Follow, Qt::white, 14));
    btnFacebookImage->setCursor(Qt::PointingHandCursor);
    btnFacebookImage->setFocusPolicy(Qt::NoFocus);
    // The small follow button is created hidden and never takes keyboard focus.
    btnFacebookImage->hide();
}

void TTarqMainForm::CreateRepairPage()
{
    palRepairTab = NewPanel(this, "palRepairTab", Palette::Page);
    // Every main page takes this same rectangle below the header. Which one shows is left to
    // MainTabChange.
    palRepairTab->setGeometry(0, HeaderHeight, FormWidth, PageHeight);

    labSelSrcFile = NewLabel(palRepairTab, "labSelSrcFile", QPoint(Margin, 28));
    txtSrcFile = new TDragEdit(palRepairTab);
    txtSrcFile->setObjectName(QStringLiteral("txtSrcFile"));
    txtSrcFile->setGeometry(200, 22, 500, 28);
    // The label's mnemonic moves focus to the edit. txtSrcFile accepts dropped files only after
    // FormCreate calls DragAccept.
    labSelSrcFile->setBuddy(txtSrcFile);

    labSelDstFile = NewLabel(palRepairTab, "labSelDstFile", QPoint(Margin, 68));
    txtDstFile = new QLineEdit(palRepairTab);
    txtDstFile->setObjectName(QStringLiteral("txtDstFile"));
    txtDstFile->setGeometry(200, 62, 500, 28);
    labSelDstFile->setBuddy(txtDstFile);

    palRepairMidRight = NewPanel(palRepairTab, "palRepairMidRight", Palette::Page);
    // Right-aligned: x = 955 - 20 - 222 = 713, holding the browse, search and repair buttons.
    palRepairMidRight->setGeometry(FormWidth - Margin - 222, 20, 222, 72);
    btnSrcMore = NewButton(palRepairMidRight, "btnSrcMore", QRect(0, 2, 34, 28));
    btnSrcMore->setText(QStringLiteral("..."));
    btnSrcSearch = NewButton(palRepairMidRight, "btnSrcSearch", QRect(38, 2, 34, 28));
    btnSrcSearch->setIcon(PaintGlyph(TGlyph::Search, Palette::Accent, 16));
    btnDstMore = NewButton(palRepairMidRight, "btnDstMore", QRect(0, 42, 34, 28));
    btnDstMore->setText(QStringLiteral("..."));
    btnRepair = NewButton(palRepairMidRight, "btnRepair", QRect(82, 2, 140, 68));
    // The skin property is set through SetSkinElement, which repolishes the button so property
    // selectors are matched again.
    SetSkinElement(btnRepair, QStringLiteral("startbutton"));
    QFont bold = btnRepair->font();
    bold.setBold(true);
    btnRepair->setFont(bold);

    palProgress = NewPanel(palRepairTab, "palProgress", Palette::Page);
    palProgress->setGeometry(Margin, 108, FormWidth - 2 * Margin, 30);
    Gauge = new QProgressBar(palProgress);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    Gauge->setTextVisible(false);
    Gauge->setGeometry(0, 8, 470, 14);
    labProgress = NewLabel(palProgress, "labProgress", QPoint(482, 8));
    labConsumedTimePrompt = NewLabel(palProgress, "labConsumedTimePrompt", QPoint(620, 8));
    labConsumedTimePrompt->setProperty("prompt", true);
    labConsumedTime = NewLabel(palProgress, "labConsumedTime", QPoint(720, 8));

    labRepairLogPrompt = NewLabel(palRepairTab, "labRepairLogPrompt", QPoint(Margin, 150));
    txtRepairLog = new QPlainTextEdit(palRepairTab);
    txtRepairLog->setObjectName(QStringLiteral("txtRepairLog"));
    txtRepairLog->setReadOnly(true);
    txtRepairLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The memo's own vertical bar is hidden. The separate vsbRepairLog beside it follows it
    // through SyncLogScrollBar.
    txtRepairLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtRepairLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txtRepairLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The width leaves room for the separate bar: 955 - 40 - 14 = 901.
    txtRepairLog->setGeometry(Margin, 170, FormWidth - 2 * Margin - ScrollBarWidth, 256);
    vsbRepairLog = new QScrollBar(Qt::Vertical, palRepairTab);
    vsbRepairLog->setObjectName(QStringLiteral("vsbRepairLog"));
    vsbRepairLog->setGeometry(txtRepairLog->x() + txtRepairLog->width(), txtRepairLog->y(), ScrollBarWidth,
                              txtRepairLog->height());
    // The bar starts empty and disabled until the memo has something to scroll.
    vsbRepairLog->setRange(0, 0);
    vsbRepairLog->setEnabled(false);

    // Bottom-right of the page: y = 471 - 38 = 433.
    btnSaveLog = NewButton(palRepairTab, "btnSaveLog", QRect(FormWidth - Margin - 130, PageHeight - 38, 130, 28));
}

void TTarqMainForm::CreateBatchPage()
{
    palBatchRepairTab = NewPanel(this, "palBatchRepairTab", Palette::Page);
    palBatchRepairTab->setGeometry(0, HeaderHeight, FormWidth, PageHeight);

    labBatchFileListPrompt = NewLabel(palBatchRepairTab, "labBatchFileListPrompt", QPoint(Margin, 16));
    palSrcFileList = NewPanel(palBatchRepairTab, "palSrcFileList", Palette::Page);
    palSrcFileList->setGeometry(Margin, 36, 795, 300);
    FileList = new QTreeWidget(palSrcFileList);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setGeometry(0, 0, palSrcFileList->width(), palSrcFileList->height());
    FileList->setColumnCount(3);
    FileList->setRootIsDecorated(false);
    FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileList->setAlternatingRowColors(true);
    FileList->setUniformRowHeights(true);
    // The columns keep their set widths, 300 + 300 + 189 = 789, inside the 795-wide panel, instead
    // of stretching the last one.
    FileList->header()->setStretchLastSection(false);
    FileList->setColumnWidth(0, 300);
    FileList->setColumnWidth(1, 300);
    FileList->setColumnWidth(2, 189);
    labBatchFileListPrompt->setBuddy(FileList);

    // The buttons fill the space right of the list: right = 20 + 795 + 12 = 827 and width = 955 -
    // 20 - 827 = 108.
    const int right = palSrcFileList->x() + palSrcFileList->width() + 12;
    const int width = FormWidth - Margin - right;
    btnRepairFiles = NewButton(palBatchRepairTab, "btnRepairFiles", QRect(right, 36, width, 60));
    SetSkinElement(btnRepairFiles, QStringLiteral("startbutton"));
    QFont bold = btnRepairFiles->font();
    bold.setBold(true);
    btnRepairFiles->setFont(bold);
    btnAddFiles = NewButton(palBatchRepairTab, "btnAddFiles", QRect(right, 112, width, 28));
    btnSearchFiles = NewButton(palBatchRepairTab, "btnSearchFiles", QRect(right, 146, width, 28));
    btnRemoveFiles = NewButton(palBatchRepairTab, "btnRemoveFiles", QRect(right, 190, width, 28));
    btnRemoveAll = NewButton(palBatchRepairTab, "btnRemoveAll", QRect(right, 224, width, 28));

    palBatchProgress = NewPanel(palBatchRepairTab, "palBatchProgress", Palette::Page);
    palBatchProgress->setGeometry(Margin, 348, 795, 30);
    BatchGauge = new QProgressBar(palBatchProgress);
    BatchGauge->setObjectName(QStringLiteral("BatchGauge"));
    BatchGauge->setRange(0, 100);
    BatchGauge->setTextVisible(false);
    BatchGauge->setGeometry(0, 8, 330, 14);
    labBatchProgress = NewLabel(palBatchProgress, "labBatchProgress", QPoint(342, 8));
    labBatchConsumedTimePrompt = NewLabel(palBatchProgress, "labBatchConsumedTimePrompt", QPoint(540, 8));
    labBatchConsumedTimePrompt->setProperty("prompt", true);
    labBatchConsumedTime = NewLabel(palBatchProgress, "labBatchConsumedTime", QPoint(640, 8));

    btnBatchSaveLog
        = NewButton(palBatchRepairTab, "btnBatchSaveLog", QRect(FormWidth - Margin - 130, PageHeight - 38, 130, 28));
}

void TTarqMainForm::CreateOptionsPage()
{
    palOptionsTab = NewPanel(this, "palOptionsTab", Palette::Page);
    palOptionsTab->setGeometry(0, HeaderHeight, FormWidth, PageHeight);

    palSubTabs = NewPanel(palOptionsTab, "palSubTabs", Palette::Sidebar);
    palSubTabs->setGeometry(0, 0, SubTabsWidth, PageHeight);
    SubTabGroup = new QButtonGroup(this);
    SubTabGroup->setExclusive(true);
    btnOptionsSubTab = NewButton(palSubTabs, "btnOptionsSubTab", QRect(0, 20, SubTabsWidth, 36));
    btnAdvOptionsSubTab = NewButton(palSubTabs, "btnAdvOptionsSubTab", QRect(0, 58, SubTabsWidth, 36));
    // Ids 1 and 2 match the 1-based FActiveSubTabIndex.
    int tag = 1;
    for (QPushButton* button : {btnOptionsSubTab, btnAdvOptionsSubTab}) {
        button->setCheckable(true);
        button->setProperty("subTabButton", true);
        QFont tabFont = button->font();
        tabFont.setPixelSize(12);
        button->setFont(tabFont);
        button->setProperty("Tag", tag);
        button->setCursor(Qt::PointingHandCursor);
        SubTabGroup->addButton(button, tag);
        ++tag;
    }
    btnOptionsSubTab->setChecked(true);

    // Both sub-pages take this same 797-wide rectangle beside the sidebar.
    const QRect subPage(SubTabsWidth, 0, FormWidth - SubTabsWidth, PageHeight);
    palOptionsSubTab = NewPanel(palOptionsTab, "palOptionsSubTab", Qt::white);
    palOptionsSubTab->setGeometry(subPage);
    chkOpenFixed = new QCheckBox(palOptionsSubTab);
    chkOpenFixed->setObjectName(QStringLiteral("chkOpenFixed"));
    chkOpenFixed->setGeometry(32, 30, 560, 22);
    labEpsilonPrompt = NewLabel(palOptionsSubTab, "labEpsilonPrompt", QPoint(32, 74));
    QFont bold = labEpsilonPrompt->font();
    bold.setBold(true);
    labEpsilonPrompt->setFont(bold);
    txtEpsilon = new QLineEdit(palOptionsSubTab);
    txtEpsilon->setObjectName(QStringLiteral("txtEpsilon"));
    txtEpsilon->setGeometry(32, 96, 220, 28);
    labEpsilonPrompt->setBuddy(txtEpsilon);

    palAdvOptionsSubTab = NewPanel(palOptionsTab, "palAdvOptionsSubTab", Qt::white);
    palAdvOptionsSubTab->setGeometry(subPage);
    labTempDir = NewLabel(palAdvOptionsSubTab, "labTempDir", QPoint(32, 36));
    txtTempDir = new QLineEdit(palAdvOptionsSubTab);
    txtTempDir->setObjectName(QStringLiteral("txtTempDir"));
    txtTempDir->setGeometry(220, 30, 380, 28);
    labTempDir->setBuddy(txtTempDir);
    btnMoreDir = NewButton(palAdvOptionsSubTab, "btnMoreDir", QRect(605, 30, 34, 28));
    btnMoreDir->setText(QStringLiteral("..."));

    labBufSize = NewLabel(palAdvOptionsSubTab, "labBufSize", QPoint(32, 80));
    txtBufSize = new QSpinBox(palAdvOptionsSubTab);
    txtBufSize->setObjectName(QStringLiteral("txtBufSize"));
    // The buffer size can be set from 1 to 65536, in steps of 1.
    txtBufSize->setRange(1, 65536);
    txtBufSize->setSingleStep(1);
    txtBufSize->setGeometry(220, 74, 110, 28);
    labBufSize->setBuddy(txtBufSize);
    labBufSizeUnit = NewLabel(palAdvOptionsSubTab, "labBufSizeUnit", QPoint(335, 80));

    chkAutoUpdate = new QCheckBox(palAdvOptionsSubTab);
    chkAutoUpdate->setObjectName(QStringLiteral("chkAutoUpdate"));
    chkAutoUpdate->setGeometry(32, 120, 560, 22);

    labLanguage = NewLabel(palAdvOptionsSubTab, "labLanguage", QPoint(32, 166));
    cmbLang = new QComboBox(palAdvOptionsSubTab);
    cmbLang->setObjectName(QStringLiteral("cmbLang"));
    cmbLang->setGeometry(120, 160, 300, 28);
    cmbLang->setMaxVisibleItems(16);
    labLanguage->setBuddy(cmbLang);
}

void TTarqMainForm::CreateAboutPage()
{
    palAboutTab = NewPanel(this, "palAboutTab", Palette::Page);
    palAboutTab->setGeometry(0, HeaderHeight, FormWidth, PageHeight);

    // The left edge shared by the title, prompts and notice. Values and links sit further right.
    constexpr int left = 130;
    imgIcon = new QLabel(palAboutTab);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setGeometry(60, 44, 48, 48);
    imgIcon->setPixmap(PaintProgramIcon(48));

    labTitle = NewLabel(palAboutTab, "labTitle", QPoint(left, 42));
    labVersionPrompt = NewLabel(palAboutTab, "labVersionPrompt", QPoint(left, 84));
    labVersionPrompt->setProperty("prompt", true);
    labVersion = NewLabel(palAboutTab, "labVersion", QPoint(left + 60, 84));
    labCopyright = NewLabel(palAboutTab, "labCopyright", QPoint(left, 108));

    labHomepagePrompt = NewLabel(palAboutTab, "labHomepagePrompt", QPoint(left, 148));
    labHomepagePrompt->setProperty("prompt", true);
    labHomepage = new TClickLabel(palAboutTab);
    labHomepage->setObjectName(QStringLiteral("labHomepage"));
    labHomepage->setProperty("linkLabel", true);
    labHomepage->move(left + 120, 148);
    labSupportCenterPrompt = NewLabel(palAboutTab, "labSupportCenterPrompt", QPoint(left, 172));
    labSupportCenterPrompt->setProperty("prompt", true);
    labSupportCenter = new TClickLabel(palAboutTab);
    labSupportCenter->setObjectName(QStringLiteral("labSupportCenter"));
    labSupportCenter->setProperty("linkLabel", true);
    labSupportCenter->move(left + 120, 172);
    // The cast gives both labels one element type for the initialiser list.
    for (QLabel* link : {static_cast<QLabel*>(labHomepage), static_cast<QLabel*>(labSupportCenter)}) {
        QFont underlined = link->font();
        underlined.setUnderline(true);
        link->setFont(underlined);
    }

    labCopyrightNotice = new QLabel(palAboutTab);
    labCopyrightNotice->setObjectName(QStringLiteral("labCopyrightNotice"));
    labCopyrightNotice->setWordWrap(true);
    labCopyrightNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labCopyrightNotice->setGeometry(left, 222, 640, 60);

    imgLogo = new TClickLabel(palAboutTab);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    // Bottom-right of the page: x = 955 - 60 - 190 = 705, y = 471 - 40 - 48 = 383.
    imgLogo->setGeometry(FormWidth - 60 - 190, PageHeight - 40 - 48, 190, 48);
    imgLogo->setPixmap(PaintMakerLogo(imgLogo->size()));
}

void TTarqMainForm::CreateFooter()
{
    palLeftFooter = NewPanel(this, "palLeftFooter", Palette::Page);
    // At y = 545 - 33 = 512 on the left. Created last of all, so it lies above the pages.
    palLeftFooter->setGeometry(0, FormHeight - FooterHeight, 400, FooterHeight);
    btnHelp = NewButton(palLeftFooter, "btnHelp", QRect(Margin - 4, 4, 80, 24));
    btnHelp->setIcon(PaintGlyph(TGlyph::Help, Palette::Accent, 14));
    btnFacebook = NewButton(palLeftFooter, "btnFacebook", QRect(110, 4, 180, 24));
    btnFacebook->setIcon(PaintGlyph(TGlyph::Follow, Palette::Accent, 14));
    btnFeedback = NewButton(palLeftFooter, "btnFeedback", QRect(300, 4, 100, 24));
    btnFeedback->setIcon(PaintGlyph(TGlyph::Feedback, Palette::Accent, 14));
    for (QPushButton* button : {btnHelp, btnFacebook, btnFeedback}) {
        button->setProperty("footerButton", true);
        button->setCursor(Qt::PointingHandCursor);
    }
}

void TTarqMainForm::ConnectHandlers()
{
    // Turns a member function into a slot that runs it through Guarded, so a std::exception from
    // any handler ends in a message box instead of escaping the slot.
    const auto guarded = [this](void (TTarqMainForm::*handler)()) {
        return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
    };
    // Each tab button passes itself, so one handler serves all four.
    for (QPushButton* tab : {btnRepairTab, btnBatchRepairTab, btnOptionsTab, btnAboutTab})
        connect(tab, &QPushButton::clicked, this, [this, tab] { Guarded([this, tab] { MainTabChange(tab); }); });
    for (QPushButton* tab : {btnOptionsSubTab, btnAdvOptionsSubTab})
        connect(tab, &QPushButton::clicked, this, [this, tab] { Guarded([this, tab] { SubTabChange(tab); }); });

    connect(btnRepair, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnRepairClick));
    connect(txtSrcFile, &QLineEdit::textChanged, this, guarded(&TTarqMainForm::txtSrcFileChange));
    txtSrcFile->SetOnDropFile(
        [this](QObject* sender, const QString& file) { Guarded([&] { txtSrcFileDropFile(sender, file); }); });
    connect(btnSrcMore, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnSrcMoreClick));
    connect(btnDstMore, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnDstMoreClick));
    connect(btnSrcSearch, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnSrcSearchClick));
    connect(SaveDialog, &QFileDialog::filterSelected, this, guarded(&TTarqMainForm::SaveDialogTypeChange));
    connect(Timer, &QTimer::timeout, this, guarded(&TTarqMainForm::TimerTimer));
    connect(btnSaveLog, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnSaveLogClick));
    // Both log buttons share one handler.
    connect(btnBatchSaveLog, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnSaveLogClick));

    connect(btnRepairFiles, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnRepairFilesClick));
    connect(btnAddFiles, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnAddFilesClick));
    connect(btnSearchFiles, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnSearchFilesClick));
    connect(btnRemoveFiles, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnRemoveFilesClick));
    connect(btnRemoveAll, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnRemoveAllClick));
    connect(BatchTimer, &QTimer::timeout, this, guarded(&TTarqMainForm::BatchTimerTimer));
    ConnectBatchList();

    // The window's eventFilter sees the precision field's events.
    txtEpsilon->installEventFilter(this);
    // Any edit of the precision clears FEpsilonReported.
    connect(txtEpsilon, &QLineEdit::textChanged, this, [this] { FEpsilonReported = false; });
    connect(btnMoreDir, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnMoreDirClick));

    connect(labHomepage, &TClickLabel::clicked, this, guarded(&TTarqMainForm::labHomepageClick));
    connect(labSupportCenter, &TClickLabel::clicked, this, guarded(&TTarqMainForm::labSupportCenterClick));
    connect(imgLogo, &TClickLabel::clicked, this, guarded(&TTarqMainForm::imgLogoClick));
    connect(btnFacebook, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnFacebookClick));
    connect(btnFacebookImage, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnFacebookImageClick));
    connect(btnFeedback, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnFeedbackClick));
    connect(btnHelp, &QPushButton::clicked, this, guarded(&TTarqMainForm::btnHelpClick));
    connect(HelpContents, &QAction::triggered, this, guarded(&TTarqMainForm::btnHelpClick));

    // The memo drives its separate scroll bar.
    QScrollBar* inner = txtRepairLog->verticalScrollBar();
    // Both a range change and a scroll of the memo resync the separate bar.
    connect(inner, &QScrollBar::rangeChanged, this, [this] { SyncLogScrollBar(); });
    connect(inner, &QScrollBar::valueChanged, this, [this] { SyncLogScrollBar(); });
}

void TTarqMainForm::Guarded(const std::function<void()>& Handler)
{
    // Only std::exception is caught. Its what() text is read as UTF-8 for the message.
    try {
        Handler();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TTarqMainForm::ReportException(const std::exception& E)
{
    bsSkinMessage.MessageDlg(QString::fromUtf8(E.what()), TMsgDlgType::mtError, mbOKOnly());
}

void TTarqMainForm::SetSkinElement(QPushButton* Button, const QString& Element)
{
    Button->setProperty("skinElement", Element);
    // Property selectors of the skin are only looked at again on a new polish.
    Button->style()->unpolish(Button);
    Button->style()->polish(Button);
    // update follows the repolish so the new look is painted at once.
    Button->update();
}

void TTarqMainForm::ApplyWindowSkin()
{
    // Empty sheets are dropped before joining, in the order skin, image-button, hint.
    QStringList parts{bsSkinData.StyleSheet(), bsImgBtnSkinData.StyleSheet(), bsSkinHint.StyleSheet};
    parts.removeAll(QString());
    setStyleSheet(parts.join(u'\n'));
}

// ---- creation, first showing, destruction -------------------------------------

void TTarqMainForm::FormCreate()
{
    // Runs once; later calls return at once. FCreated also tells FormDestroy that there are
    // settings to save.
    if (FCreated)
        return;
    FCreated = true;

    // The language combo is filled before LoadSettings. The current language is taken from the
    // combo only afterwards.
    InitLangInfoArray(LangInfos);
    InitLangComboBox(cmbLang);

    LoadSettings();

    // FSetting is the object LoadSettings just created. The URLs are copied into the globals here.
    ProductURL = FSetting->ProductURL;
    SupportURL = FSetting->SupportURL;
    FacebookURL = FSetting->FacebookURL;
    FeedbackURL = FSetting->FeedbackURL;

    // Any earlier language object is replaced. The new one takes the combo's current selection.
    delete CurrentAppLang;
    CurrentAppLang = new TAppLang;
    CurrentAppLang->SetCurLangInfo(GetLangComboBoxInfo(cmbLang));
    // What goes wrong from here on is reported and the window still opens:
    // a start that aborts would lock the user out for good, since the cause
    // (the language, a command line) stays.
    Guarded([this] { LoadLangStrings(); });

    // The callback forwards every message to FormWndProc. FormDestroy frees the handle.
    FHFormWnd = AllocateHWnd(
        [this](uint32_t msg, uintptr_t wParam, intptr_t lParam) { return FormWndProc(msg, wParam, lParam); });

    // The run flags start clear, and both tab indexes start on the first tab.
    FInRepair = false;
    FIsStopping = false;
    FInBatchRepair = false;
    FIsBatchStopping = false;
    FActiveMainTabIndex = 1;
    FActiveSubTabIndex = 1;

    setFixedSize(FormWidth, FormHeight);

    Guarded([this] { ApplyLangStrings(); });

    // Dropped files are accepted only once strings and settings are in place.
    txtSrcFile->DragAccept(true);

    // The command-line start comes last, when everything else is set up. Like the two steps above,
    // a failure is only reported.
    Guarded([this] { StartFromCommandLine(); });
}

void TTarqMainForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // FShown limits FormShow to the first showing, not every later show.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TTarqMainForm::FormShow()
{
    btnRepairTab->setFocus();
    MainTabChange(btnRepairTab);
    // Connected here, once, so filling and selecting in FormCreate does not fire cmbLangChange.
    if (!FLangChangeAttached) {
        FLangChangeAttached = true;
        connect(cmbLang, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { cmbLangChange(); }); });
    }
    // Posted, not called, so WMDeferredStart runs from the event loop after the show has been
    // handled.
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(QEvent::User + WM_DEFERRED_START)));
}

bool TTarqMainForm::event(QEvent* e)
{
    // The deferred-start event is consumed here and not passed to QWidget.
    if (e->type() == static_cast<QEvent::Type>(QEvent::User + WM_DEFERRED_START)) {
        Guarded([this] { WMDeferredStart(); });
        return true;
    }
    return QWidget::event(e);
}

void TTarqMainForm::WMDeferredStart()
{
    // A repair started from the command line runs inside the creation, with
    // the window already shown; the update check waits until it is over.
    if (FInCommandLineStart) {
        // Records that the update check was put off because a command-line start was still
        // running.
        FDeferredStartWaiting = true;
        return;
    }
    if (chkAutoUpdate->isChecked())
        CheckForProductUpdate();
}

void TTarqMainForm::closeEvent(QCloseEvent* e)
{
    // Closing while a repair runs stops it first; the window closes once the
    // repair has ended and its state is restored.
    if (FInRepair || FInBatchRepair) {
        e->ignore();
        // A batch runs its entries as single repairs: stopping it is stopping the batch.
        const bool batch = FInBatchRepair;
        const QString question = batch ? SAbortBatchRepairWarning : SAbortRepairWarning;
        // The close event is ignored either way. Only Yes sets the matching stop flag, and
        // FCloseAfterRepair lets EnsureIdleAfterRepair close the window later.
        if (bsSkinMessage.MessageDlg(question, TMsgDlgType::mtWarning, mbYesNo()) == mrYes) {
            if (batch)
                FIsBatchStopping = true;
            else
                FIsStopping = true;
            FCloseAfterRepair = true;
        }
        return;
    }
    QWidget::closeEvent(e);
}

void TTarqMainForm::FormDestroy()
{
    // Runs only after FormCreate, and only once.
    if (!FCreated || FDestroyed)
        return;
    FDestroyed = true;
    // A failed save only logs a warning, so the language object and message window are still
    // freed.
    try {
        SaveSettings();
    } catch (const std::exception& e) {
        qWarning("The settings could not be saved: %s", e.what());
    }
    delete CurrentAppLang;
    CurrentAppLang = nullptr;
    DeallocateHWnd(FHFormWnd);
    FHFormWnd = nullptr;
}

void TTarqMainForm::EnsureIdleAfterRepair()
{
    if (FCloseAfterRepair) {
        FCloseAfterRepair = false;
        // The close is queued with a zero timer, so it happens after the code that called this has
        // returned.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

int64_t TTarqMainForm::GetSrcFileSize(const QString& FileName)
{
    const QFileInfo info(FileName);
    // 0 for a missing path or a folder, so the free-space check then asks only for 0 bytes.
    return info.exists() && !info.isDir() ? info.size() : 0;
}

bool TTarqMainForm::IsValidDstFileExt(const QString&)
{
    // The base accepts any extension; TMainForm limits it to its own list.
    return true;
}

bool TTarqMainForm::DstFileExists(const QString& DstFile)
{
    return QFileInfo::exists(DstFile);
}

bool TTarqMainForm::HasEnoughFreeSpace(const QString&, const QString&)
{
    // The base never blocks on space; TMainForm asks its probe.
    return true;
}

// The base leaves the options untouched; TMainForm fills them.
void TTarqMainForm::GetRepairOptionsStruct(TOptionsStruct*) {}
