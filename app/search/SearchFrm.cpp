/*
 * Runs the file search window. Controls are built by hand and placed at fixed coordinates in
 * LayoutControls, which runs again on every resize. A click on Search copies the options into lf
 * and calls lf.Execute, which blocks on the GUI thread while its events queue rows in FResults;
 * lfDirChange shows them in batches. FInSearch, FPromptOnCancel, FCloseAfterSearch,
 * FAddSelectedPending and Tag decide together whether a close request cancels the search, waits
 * for it, or ends the dialog as accepted. The constructor must set the skin pointers and create
 * the model before the controls that use them.
 */
#include "search/SearchFrm.h"

#include "localization/TarqStrings.h"
#include "platform/Application.h"
#include "platform/Format.h"
#include "platform/ModalShow.h"
#include "platform/Shell.h"
#include "search/BusyGauge.h"
#include "search/FoundFilesModel.h"
#include "support/TarqCtrlUtils.h"
#include "support/TarqPanel.h"
#include "support/TarqUtils.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cmath>

// The first form created registers itself here, and its destructor clears the pointer only if it
// still points at that form.
TSearchForm* SearchForm = nullptr;

namespace {

constexpr int Margin = 15;
constexpr int HeaderHeight = 64;
constexpr int OptionsHeight = 108;
constexpr int ProgressHeight = 30;
constexpr int ButtonHeight = 28;
constexpr int FooterHeight = 44;
// Upper bound of the size spin boxes, in kilobytes; the values are widened to 64 bits before being
// multiplied by 1024.
constexpr int MaxSizeKB = 1073741824;
// Upper bound of the day-count spin boxes.
constexpr int MaxDays = 999;

// Start and stop must look clearly different, whatever skin the caller gives.
const char* const OwnStyle = R"QSS(
QPushButton[skinElement="startbutton"] {
    background-color: #2e7d32; color: white; border: 1px solid #1b5e20; border-radius: 4px;
    font-weight: bold; padding: 4px 12px;
}
QPushButton[skinElement="stopbutton"] {
    background-color: #c62828; color: white; border: 1px solid #8e0000; border-radius: 4px;
    font-weight: bold; padding: 4px 12px;
}
QPushButton[skinElement]:focus { border: 2px solid #0b3a5c; }
QLabel#labTitle { color: #0b3a5c; font-size: 16px; font-weight: bold; }
QLabel#labProgress { font-weight: bold; }
)QSS";

// Removes each mnemonic marker, so "&Save" gives "Save" and "A && B" gives "A & B". A final lone
// "&" is kept, because nothing follows it.
QString StripAmpersands(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

void SetLabel(QLabel* label, const QString& text)
{
    // Polishing first applies the style sheet's font, such as the larger bold title, before
    // adjustSize measures the text; the layout code then reads these label sizes.
    label->setText(text);
    label->ensurePolished();
    label->adjustSize();
}

void SetSkinElement(QPushButton* button, const QString& element)
{
    button->setProperty("skinElement", element);
    // Style sheets match the skinElement property only when the widget is polished, so a changed
    // property needs unpolish and polish to change the colours.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

// A button as wide as its caption, and at least minWidth.
void FitButton(QPushButton* button, int minWidth)
{
    button->ensurePolished();
    // Eight pixels are added to the caption's size hint as extra room.
    const int w = std::max(minWidth, button->sizeHint().width() + 8);
    button->resize(w, ButtonHeight);
}

QPixmap PaintSearchIcon(int size)
{
    // Starts transparent so that only the drawn shapes show on the header.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // Coordinates are fractions of size, so the icon scales: a page with its top right corner cut
    // off, then a lens and its handle drawn over the page.
    QPainterPath page;
    page.moveTo(s * 0.16, s * 0.08);
    page.lineTo(s * 0.58, s * 0.08);
    page.lineTo(s * 0.76, s * 0.26);
    page.lineTo(s * 0.76, s * 0.90);
    page.lineTo(s * 0.16, s * 0.90);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x16, 0x5f, 0x8f), s / 24));
    p.setBrush(QColor(0xf1, 0xf4, 0xf8));
    p.drawPath(page);
    p.setPen(QPen(QColor(0x1c, 0x7c, 0xc4), s / 10, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(s * 0.52, s * 0.54), s * 0.18, s * 0.18);
    p.drawLine(QPointF(s * 0.65, s * 0.67), QPointF(s * 0.88, s * 0.90));
    return pixmap;
}

}  // namespace

TSearchForm::TSearchForm(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::WindowMaximizeButtonHint),
      bsSkinMessage(this)
{
    setObjectName(QStringLiteral("SearchForm"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    setSizeGripEnabled(true);

    // The skin holders point at this form's own stored skins; SetSkins fills them later and
    // ApplySkins reads them.
    bsFormSkinData.CompressedStoredSkin = &bsFormCompressedStoredSkin;
    bsCtrlSkinData.CompressedStoredSkin = &bsCtrlCompressedStoredSkin;
    bsDialogSkinData.CompressedStoredSkin = &bsDialogCompressedStoredSkin;
    bsSkinMessage.SkinData = &bsDialogSkinData;
    bsSkinMessage.CtrlSkinData = &bsCtrlSkinData;

    // Created before CreateComponents, which hands the model to the results view.
    FResults = new TFoundFilesModel(this);
    CreateComponents();
    ConnectHandlers();
    ApplySkins();
    FormCreate();
    // Registers only the first form, so a second form leaves the global pointing at the first.
    if (!SearchForm)
        SearchForm = this;
}

TSearchForm::~TSearchForm()
{
    // Asks a running search to stop at its next entry or folder.
    lf.Cancel();
    if (SearchForm == this)
        SearchForm = nullptr;
}

void TSearchForm::CreateComponents()
{
    const auto newPanel = [](QWidget* parent, const char* name) {
        auto* panel = new TTarqPanel(parent);
        panel->setObjectName(QString::fromLatin1(name));
        panel->SetBevelOuter(TPanelBevel::bvNone);
        panel->SetTransparent(true);
        return panel;
    };
    const auto newLabel = [](QWidget* parent, const char* name) {
        auto* label = new QLabel(parent);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    const auto newButton = [](QWidget* parent, const char* name) {
        auto* button = new QPushButton(parent);
        button->setObjectName(QString::fromLatin1(name));
        // No auto-default, so Enter does not press whichever button has the focus; only btnSearch
        // is set as default.
        button->setAutoDefault(false);
        button->resize(100, ButtonHeight);
        return button;
    };
    const auto newCheck = [](QWidget* parent, const char* name) {
        auto* check = new QCheckBox(parent);
        check->setObjectName(QString::fromLatin1(name));
        return check;
    };
    const auto newSpin = [](QWidget* parent, const char* name, int max, int width) {
        auto* spin = new QSpinBox(parent);
        spin->setObjectName(QString::fromLatin1(name));
        spin->setRange(0, max);
        spin->resize(width, 24);
        return spin;
    };
    const auto newGroup = [](QWidget* parent, const char* name) {
        auto* group = new QGroupBox(parent);
        group->setObjectName(QString::fromLatin1(name));
        // Each criteria group starts unticked, so its criteria apply only once the user ticks it.
        group->setCheckable(true);
        group->setChecked(false);
        return group;
    };

    palHeader = newPanel(this, "palHeader");
    imgIcon = newLabel(palHeader, "imgIcon");
    imgIcon->setGeometry(Margin, 8, 48, 48);
    imgIcon->setPixmap(PaintSearchIcon(48));
    labTitle = newLabel(palHeader, "labTitle");

    palOptions = newPanel(this, "palOptions");
    labFileNamePrompt = newLabel(palOptions, "labFileNamePrompt");
    cmbFileName = new QComboBox(palOptions);
    cmbFileName->setObjectName(QStringLiteral("cmbFileName"));
    // Not editable: the chosen item's data holds the masks, and a typed text would have no data.
    cmbFileName->setEditable(false);
    labFileNamePrompt->setBuddy(cmbFileName);
    labSearchInPrompt = newLabel(palOptions, "labSearchInPrompt");
    cmbDirectory = new QComboBox(palOptions);
    cmbDirectory->setObjectName(QStringLiteral("cmbDirectory"));
    cmbDirectory->setEditable(true);
    // Typed folders are never added as items, so the list keeps only the drive entry.
    cmbDirectory->setInsertPolicy(QComboBox::NoInsert);
    labSearchInPrompt->setBuddy(cmbDirectory);
    btnSelectDir = newButton(palOptions, "btnSelectDir");
    btnSelectDir->setText(QStringLiteral("..."));
    btnSelectDir->resize(30, 24);
    chkSearchSubDirs = newCheck(palOptions, "chkSearchSubDirs");
    btnSearch = newButton(palOptions, "btnSearch");
    btnSearch->setDefault(true);
    btnSearch->setAutoDefault(true);
    labAdvOptionsPrompt = newLabel(palOptions, "labAdvOptionsPrompt");
    btnAdvOptions = newButton(palOptions, "btnAdvOptions");
    btnAdvOptions->resize(30, 22);
    labAdvOptionsPrompt->setBuddy(btnAdvOptions);

    palAdvOptions = newPanel(this, "palAdvOptions");
    gbFileSize = newGroup(palAdvOptions, "gbFileSize");
    chkFileMinSize = newCheck(gbFileSize, "chkFileMinSize");
    txtMinSize = newSpin(gbFileSize, "txtMinSize", MaxSizeKB, 100);
    labMinSizeUnit = newLabel(gbFileSize, "labMinSizeUnit");
    chkFileMaxSize = newCheck(gbFileSize, "chkFileMaxSize");
    txtMaxSize = newSpin(gbFileSize, "txtMaxSize", MaxSizeKB, 100);
    labMaxSizeUnit = newLabel(gbFileSize, "labMaxSizeUnit");
    gbFileAttr = newGroup(palAdvOptions, "gbFileAttr");
    chkFileReadOnlyAttr = newCheck(gbFileAttr, "chkFileReadOnlyAttr");
    chkFileHiddenAttr = newCheck(gbFileAttr, "chkFileHiddenAttr");
    chkFileSystemAttr = newCheck(gbFileAttr, "chkFileSystemAttr");
    chkFileArchiveAttr = newCheck(gbFileAttr, "chkFileArchiveAttr");
    gbFileTime = newGroup(palAdvOptions, "gbFileTime");
    chkFileCreatedTime = newCheck(gbFileTime, "chkFileCreatedTime");
    txtFileCreatedTime = newSpin(gbFileTime, "txtFileCreatedTime", MaxDays, 60);
    labCreatedDays = newLabel(gbFileTime, "labCreatedDays");
    chkFileLastAccessedTime = newCheck(gbFileTime, "chkFileLastAccessedTime");
    txtFileLastAccessedTime = newSpin(gbFileTime, "txtFileLastAccessedTime", MaxDays, 60);
    labLastAccessedDays = newLabel(gbFileTime, "labLastAccessedDays");
    chkFileModifiedTime = newCheck(gbFileTime, "chkFileModifiedTime");
    txtFileModifiedTime = newSpin(gbFileTime, "txtFileModifiedTime", MaxDays, 60);
    labModifiedDays = newLabel(gbFileTime, "labModifiedDays");
    // The advanced panel starts collapsed at height 0 and disabled; btnAdvOptionsClick tells the
    // two states apart by the height.
    palAdvOptions->resize(FormWidth, 0);
    palAdvOptions->setEnabled(false);

    palProgress = newPanel(this, "palProgress");
    labProgress = newLabel(palProgress, "labProgress");
    Gauge = new TBusyGauge(palProgress);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->SetAnimationPause(100);
    labConsumedTimePrompt = newLabel(palProgress, "labConsumedTimePrompt");
    labConsumedTime = newLabel(palProgress, "labConsumedTime");
    labCurSearchDir = newLabel(palProgress, "labCurSearchDir");
    // Plain text, so folder names containing "<" are shown as they are.
    labCurSearchDir->setTextFormat(Qt::PlainText);

    labSearchResultsPrompt = newLabel(this, "labSearchResultsPrompt");
    fl = new QTreeView(this);
    fl->setObjectName(QStringLiteral("fl"));
    fl->setModel(FResults);
    fl->setRootIsDecorated(false);
    fl->setItemsExpandable(false);
    fl->setUniformRowHeights(true);
    fl->setAllColumnsShowFocus(true);
    fl->setSelectionBehavior(QAbstractItemView::SelectRows);
    fl->setSelectionMode(QAbstractItemView::SingleSelection);
    fl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fl->setAlternatingRowColors(true);
    fl->header()->setStretchLastSection(false);
    fl->header()->setSectionsMovable(false);
    // One width per model column, in the order of TColumn.
    const int widths[] = {140, 330, 100, 120, 120, 120};
    for (int c = 0; c < TFoundFilesModel::ColumnCount; ++c)
        fl->setColumnWidth(c, widths[c]);
    // The selection stays visible while another control has the focus.
    QPalette palette = fl->palette();
    // The inactive colours copy the active ones, so the selection looks the same with or without
    // the focus.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    fl->setPalette(palette);
    labSearchResultsPrompt->setBuddy(fl);

    btnHelp = newButton(this, "btnHelp");
    btnAddSelected = newButton(this, "btnAddSelected");
    btnSelectAll = newButton(this, "btnSelectAll");
    btnUnselectAll = newButton(this, "btnUnselectAll");
    btnClose = newButton(this, "btnClose");

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // The elapsed time label changes once a minute.
    Timer->setInterval(60000);

    HelpContents = AddHelpContentsAction(this);

    // Tab order follows the window from top to bottom.
    const QList<QWidget*> order{cmbFileName,
                                cmbDirectory,
                                btnSelectDir,
                                chkSearchSubDirs,
                                btnSearch,
                                btnAdvOptions,
                                gbFileSize,
                                chkFileMinSize,
                                txtMinSize,
                                chkFileMaxSize,
                                txtMaxSize,
                                gbFileAttr,
                                chkFileReadOnlyAttr,
                                chkFileHiddenAttr,
                                chkFileSystemAttr,
                                chkFileArchiveAttr,
                                gbFileTime,
                                chkFileCreatedTime,
                                txtFileCreatedTime,
                                chkFileLastAccessedTime,
                                txtFileLastAccessedTime,
                                chkFileModifiedTime,
                                txtFileModifiedTime,
                                fl,
                                btnHelp,
                                btnAddSelected,
                                btnSelectAll,
                                btnUnselectAll,
                                btnClose};
    // Each widget is chained after the one before it, giving the order of the list.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TSearchForm::ConnectHandlers()
{
    // Wraps a member handler so that an exception from it ends in an error box instead of leaving
    // through the event loop.
    const auto guarded = [this](void (TSearchForm::*handler)()) {
        return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(btnSearch, &QPushButton::clicked, this, guarded(&TSearchForm::btnSearchClick));
    connect(btnSelectDir, &QPushButton::clicked, this, guarded(&TSearchForm::btnSelectDirClick));
    connect(btnAddSelected, &QPushButton::clicked, this, guarded(&TSearchForm::btnAddSelectedClick));
    connect(btnClose, &QPushButton::clicked, this, guarded(&TSearchForm::btnCloseClick));
    connect(btnSelectAll, &QPushButton::clicked, this, guarded(&TSearchForm::btnSelectAllClick));
    connect(btnUnselectAll, &QPushButton::clicked, this, guarded(&TSearchForm::btnUnselectAllClick));
    connect(btnAdvOptions, &QPushButton::clicked, this, guarded(&TSearchForm::btnAdvOptionsClick));
    connect(btnHelp, &QPushButton::clicked, this, guarded(&TSearchForm::btnHelpClick));
    connect(HelpContents, &QAction::triggered, this, guarded(&TSearchForm::btnHelpClick));
    connect(Timer, &QTimer::timeout, this, guarded(&TSearchForm::TimerTimer));
    // Ticking a group or a bound's check box enables or disables the controls that depend on it.
    for (QGroupBox* group : {gbFileSize, gbFileAttr, gbFileTime})
        connect(group, &QGroupBox::toggled, this, guarded(&TSearchForm::SetAdvOptControls));
    for (QCheckBox* check :
         {chkFileMinSize, chkFileMaxSize, chkFileCreatedTime, chkFileLastAccessedTime, chkFileModifiedTime})
        connect(check, &QCheckBox::toggled, this, guarded(&TSearchForm::SetAdvOptControls));

    // The search calls these while Execute runs on this thread, so the handlers may touch the
    // widgets directly.
    lf.OnFound = [this](TFileSearch& s, const TFoundFileData& d) { lfFound(s, d); };
    lf.OnDirChange = [this](TFileSearch& s, const QString& name) { lfDirChange(s, name); };
    lf.OnFinished = [this](TFileSearch& s) { lfFinished(s); };
    lf.OnCancel = [this](TFileSearch& s) { lfCancel(s); };
    lf.OnEnd = [this](TFileSearch& s) { lfEnd(s); };
}

void TSearchForm::Guarded(const std::function<void()>& Handler)
{
    // Only std::exception is caught; any other exception still propagates to the caller.
    try {
        Handler();
    } catch (const std::exception& e) {
        bsSkinMessage.MessageDlg(QString::fromUtf8(e.what()), TMsgDlgType::mtError, mbOKOnly());
    }
}

void TSearchForm::ApplySkins()
{
    // Joined in this order, so for rules of equal weight the window's own style overrides the
    // skins and the skin hint overrides both; empty parts are removed before the join.
    QStringList parts{bsFormSkinData.StyleSheet(), bsCtrlSkinData.StyleSheet(), QString::fromUtf8(OwnStyle)};
    if (bsSkinHint)
        parts << bsSkinHint->StyleSheet;
    parts.removeAll(QString());
    setStyleSheet(parts.join(u'\n'));
}

// ---- public operations ------------------------------------------------------------

void TSearchForm::FormCreate()
{
    resize(FormWidth, FormHeight);
    setMinimumSize(FormMinWidth, FormMinHeight);
    // Centres the window on the primary screen's free area: an area 1920 wide at x 0 with a form
    // 800 wide gives x 560.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - FormWidth) / 2, area.y() + (area.height() - FormHeight) / 2);
    }
    // Subfolders are searched by default.
    chkSearchSubDirs->setChecked(true);
    InitUI();
    ClearSearchResults();
    Timer->stop();
    FInSearch = false;
    // Cancellation is reported unless a close request turns the prompt off.
    FPromptOnCancel = true;
}

void TSearchForm::InitUI()
{
    setWindowTitle(StripAmpersands(SSearchFilesCaption));

    // 1.
    SetLabel(labTitle, SSearchTitle + u' ');

    // 2. The fixed list of masks: description and mask alternate.
    cmbFileName->clear();
    // The filter alternates descriptions and masks, so "All files|*|Text|*.txt" gives two items
    // whose data, "*" and "*.txt", becomes lf.FileMasks. A final unpaired element is dropped,
    // unless it is the only one, when it is both caption and mask.
    const QStringList filter = SSearchFileFilter.split(u'|');
    for (qsizetype i = 0; i + 1 < filter.size(); i += 2)
        cmbFileName->addItem(filter[i], filter[i + 1]);
    if (filter.size() == 1)
        cmbFileName->addItem(filter[0], filter[0]);
    cmbFileName->setCurrentIndex(cmbFileName->count() > 0 ? 0 : -1);

    // 3. A language switch resets a typed folder to the drive entry.
    FHardDrives = GetLocalHardDrives();
    cmbDirectory->clear();
    cmbDirectory->addItem(Format(SDefaultSearchDirItem, FHardDrives));
    cmbDirectory->setCurrentIndex(0);

    // 4.
    btnSearch->setText(FInSearch ? SStopSearchCaption : SStartSearchCaption);
    // The start button's colours are set here whatever the caption.
    SetSkinElement(btnSearch, QStringLiteral("startbutton"));

    // 5. Captions, column titles and hints.
    SetLabel(labFileNamePrompt, SSearchFileNamePrompt);
    SetLabel(labSearchInPrompt, SSearchInPrompt);
    chkSearchSubDirs->setText(SSearchSubDirs);
    chkSearchSubDirs->adjustSize();
    SetLabel(labAdvOptionsPrompt, SAdvOptionsPrompt);
    // The caption follows the panel's state, since InitUI can run again while the panel is open.
    btnAdvOptions->setText(palAdvOptions->height() == 0 ? QStringLiteral("&+") : QStringLiteral("&-"));
    gbFileSize->setTitle(SAdvOptionsFileSize);
    chkFileMinSize->setText(SAdvOptionsAtLeast);
    chkFileMaxSize->setText(SAdvOptionsAtMost);
    for (QLabel* unit : {labMinSizeUnit, labMaxSizeUnit})
        SetLabel(unit, SSizeKBUnit);
    gbFileAttr->setTitle(SAdvOptionsFileAttr);
    chkFileReadOnlyAttr->setText(SAdvOptionsReadOnly);
    chkFileHiddenAttr->setText(SAdvOptionsHidden);
    chkFileSystemAttr->setText(SAdvOptionsSystem);
    chkFileArchiveAttr->setText(SAdvOptionsArchive);
    gbFileTime->setTitle(SAdvOptionsFileTime);
    chkFileCreatedTime->setText(SAdvOptionsCreatedIn);
    chkFileLastAccessedTime->setText(SAdvOptionsLastAccessedIn);
    chkFileModifiedTime->setText(SAdvOptionsModifiedIn);
    for (QLabel* days : {labCreatedDays, labLastAccessedDays, labModifiedDays})
        SetLabel(days, SDays);
    SetLabel(labProgress, Format(SFoundFileCount, FResults->Count()));
    // Recorded together with the label so that ShowFoundCount skips updates that would change
    // nothing.
    FLastFoundCountShown = FResults->Count();
    SetLabel(labConsumedTimePrompt, SConsumedTimePromptLabel);
    SetLabel(labSearchResultsPrompt, SSearchResultsPrompt);
    FResults->SetColumnTitles({SSearchResultNameCol, SSearchResultDirCol, SSearchResultSizeCol, SSearchResultCreatedCol,
                               SSearchResultLastAccessedCol, SSearchResultLastModifiedCol});
    // Picks up a changed locale for the date columns as well as the new titles.
    FResults->UpdateDateTimeFormat();
    {
        // A column is never narrower than its translated title.
        QFont bold = fl->header()->font();
        bold.setBold(true);
        for (int c = 0; c < TFoundFilesModel::ColumnCount; ++c) {
            const QString title = FResults->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            // The header font made bold plus 24 pixels of room; columns only widen here, never
            // shrink.
            const int needed = QFontMetrics(bold).horizontalAdvance(title) + 24;
            if (fl->columnWidth(c) < needed)
                fl->setColumnWidth(c, needed);
        }
    }
    btnHelp->setText(SHelpCaption);
    btnAddSelected->setText(SAddSelectedCaption);
    btnSelectAll->setText(SSelectAllCaption);
    btnUnselectAll->setText(SUnselectAllCaption);
    btnClose->setText(SCloseCaption);

    cmbDirectory->setToolTip(ScmbDirectoryHint);
    btnSelectDir->setToolTip(SbtnSelectDirHint);
    btnAdvOptions->setToolTip(SbtnAdvOptionsHint);
    gbFileSize->setToolTip(SgbFileSizeHint);
    chkFileMinSize->setToolTip(SchkFileMinSizeHint);
    chkFileMaxSize->setToolTip(SchkFileMaxSizeHint);
    gbFileAttr->setToolTip(SgbFileAttrHint);
    chkFileReadOnlyAttr->setToolTip(SchkFileReadOnlyAttrHint);
    chkFileHiddenAttr->setToolTip(SchkFileHiddenAttrHint);
    chkFileSystemAttr->setToolTip(SchkFileSystemAttrHint);
    chkFileArchiveAttr->setToolTip(SchkFileArchiveAttrHint);
    gbFileTime->setToolTip(SgbFileTimeHint);
    chkFileCreatedTime->setToolTip(SchkFileCreatedTimeHint);
    chkFileLastAccessedTime->setToolTip(SchkFileLastAccessedTimeHint);
    chkFileModifiedTime->setToolTip(SchkFileModifiedTimeHint);
    btnAddSelected->setToolTip(SSearchbtnAddSelectedHint);
    btnSelectAll->setToolTip(SSearchbtnSelectAllHint);
    btnUnselectAll->setToolTip(SSearchbtnUnselectAllHint);
    btnClose->setToolTip(SSearchbtnCloseHint);

    // Names for screen readers where the caption says too little: the browse
    // button shows "...", the toggle "+" or "-", the spin edits have no label
    // of their own.
    btnSelectDir->setAccessibleName(SbtnSelectDirHint);
    // The toggle's accessible name comes from the prompt beside it, without its mnemonic.
    btnAdvOptions->setAccessibleName(StripAmpersands(SAdvOptionsPrompt));
    const struct {
        QSpinBox* Spin;
        QCheckBox* Check;
        const QString& Unit;
    } spins[] = {
        {txtMinSize, chkFileMinSize, SSizeKBUnit},         {txtMaxSize, chkFileMaxSize, SSizeKBUnit},
        {txtFileCreatedTime, chkFileCreatedTime, SDays},   {txtFileLastAccessedTime, chkFileLastAccessedTime, SDays},
        {txtFileModifiedTime, chkFileModifiedTime, SDays},
    };
    for (const auto& s : spins)
        s.Spin->setAccessibleName(StripAmpersands(s.Check->text()) + u' ' + s.Unit);
    // Item views take no name from their buddy label.
    fl->setAccessibleName(StripAmpersands(SSearchResultsPrompt).remove(u':').trimmed());
    labCurSearchDir->setAccessibleName(StripAmpersands(SCurSearchDirPrompt).trimmed());

    // 6. Layout.
    for (QPushButton* button : {btnHelp, btnAddSelected, btnSelectAll, btnUnselectAll, btnClose})
        FitButton(button, 100);
    btnSearch->ensurePolished();
    // The search button is 52 pixels tall so that it spans both combo rows, 10 to 62.
    btnSearch->resize(std::max(140, btnSearch->sizeHint().width() + 16), 52);
    LayoutControls();

    // 7.
    SetAdvOptControls();
}

void TSearchForm::LayoutCheckColumn(QGroupBox* Group, const QVector<QCheckBox*>& Checks,
                                    const QVector<QSpinBox*>& Spins, const QVector<QLabel*>& Units)
{
    int column = 0;
    for (QCheckBox* check : Checks) {
        // The rule's 20 pixels assume a box of 13; never clip the caption.
        check->ensurePolished();
        // The column fits the widest caption; a style that draws a larger box raises the size
        // hint, which is taken as well.
        column
            = std::max({column, GetTextWidth(StripAmpersands(check->text()), check) + 20, check->sizeHint().width()});
    }
    // The first spin box and unit label give the widths for all rows; Spins and Units must hold
    // one entry per check box.
    const int spinWidth = Spins.first()->width();
    const int unitWidth = Units.first()->width();
    // Centres the row in the group; the 10 is the two 5-pixel gaps. A group 250 wide with column
    // 90, spin 100 and unit 20 gives left 15.
    const int left = (Group->width() - column - spinWidth - unitWidth - 10) / 2;
    const int top = 26;
    // Three rows are placed 30 pixels apart and two rows 36 apart, to fill the same group height.
    const int step = Checks.size() > 2 ? 30 : 36;
    for (qsizetype i = 0; i < Checks.size(); ++i) {
        const int y = top + static_cast<int>(i) * step;
        Checks[i]->setGeometry(left, y, column, 24);
        Spins[i]->setGeometry(left + column + 5, y, spinWidth, 24);
        // The unit label is centred vertically on the 24-pixel row.
        Units[i]->move(Spins[i]->x() + spinWidth + 5, y + (24 - Units[i]->height()) / 2);
    }
}

void TSearchForm::LayoutControls()
{
    const int w = width();
    const int h = height();

    palHeader->setGeometry(0, 0, w, HeaderHeight);
    labTitle->move(imgIcon->x() + imgIcon->width() + 12, (HeaderHeight - labTitle->height()) / 2);

    palOptions->setGeometry(0, HeaderHeight, w, OptionsHeight);
    // The search button sits at the right edge, and the browse button 12 pixels to its left on the
    // folder row.
    btnSearch->move(w - Margin - btnSearch->width(), 10);
    btnSelectDir->move(btnSearch->x() - 12 - btnSelectDir->width(), 42);
    // The combo boxes start after the wider of their two prompts, so that no
    // translation runs into them.
    const int comboLeft = Margin + std::max(labFileNamePrompt->width(), labSearchInPrompt->width()) + 9;
    // Combo boxes fill the space up to the browse button but never drop below 80 pixels.
    const int comboWidth = std::max(80, btnSelectDir->x() - 5 - comboLeft);
    cmbFileName->setGeometry(comboLeft, 10, comboWidth, 24);
    cmbDirectory->setGeometry(comboLeft, 42, comboWidth, 24);
    labFileNamePrompt->move(Margin, 10 + (24 - labFileNamePrompt->height()) / 2);
    labSearchInPrompt->move(Margin, 42 + (24 - labSearchInPrompt->height()) / 2);
    chkSearchSubDirs->move(comboLeft, 76);
    // Under the search button, moved left as far as a long prompt needs.
    const int promptLeft
        = std::min(btnSearch->x(), w - Margin - btnAdvOptions->width() - 8 - labAdvOptionsPrompt->width());
    labAdvOptionsPrompt->move(promptLeft, 76 + (22 - labAdvOptionsPrompt->height()) / 2);
    btnAdvOptions->move(labAdvOptionsPrompt->x() + labAdvOptionsPrompt->width() + 8, 76);

    const int advHeight = palAdvOptions->height();
    // A collapsed panel has height 0, so the progress row follows the options directly.
    palAdvOptions->setGeometry(0, HeaderHeight + OptionsHeight, w, advHeight);
    const int groupGap = 10;
    // Three equal groups between the margins with two gaps: a width of 800 gives 250 each.
    const int groupWidth = (w - 2 * Margin - 2 * groupGap) / 3;
    const int groupHeight = AdvOptionsHeight - 10;
    gbFileSize->setGeometry(Margin, 0, groupWidth, groupHeight);
    gbFileAttr->setGeometry(Margin + groupWidth + groupGap, 0, groupWidth, groupHeight);
    gbFileTime->setGeometry(Margin + 2 * (groupWidth + groupGap), 0, groupWidth, groupHeight);
    LayoutCheckColumn(gbFileSize, {chkFileMinSize, chkFileMaxSize}, {txtMinSize, txtMaxSize},
                      {labMinSizeUnit, labMaxSizeUnit});
    LayoutCheckColumn(gbFileTime, {chkFileCreatedTime, chkFileLastAccessedTime, chkFileModifiedTime},
                      {txtFileCreatedTime, txtFileLastAccessedTime, txtFileModifiedTime},
                      {labCreatedDays, labLastAccessedDays, labModifiedDays});
    // The attribute check boxes form two columns of two inside their group.
    const int half = groupWidth / 2;
    chkFileReadOnlyAttr->setGeometry(16, 32, half - 20, 24);
    chkFileHiddenAttr->setGeometry(half + 4, 32, half - 20, 24);
    chkFileSystemAttr->setGeometry(16, 72, half - 20, 24);
    chkFileArchiveAttr->setGeometry(half + 4, 72, half - 20, 24);

    const int progressTop = palAdvOptions->y() + advHeight;
    palProgress->setGeometry(Margin, progressTop, w - 2 * Margin, ProgressHeight);
    labProgress->move(0, (ProgressHeight - labProgress->height()) / 2);
    Gauge->setGeometry(160, 8, 150, 14);
    labConsumedTimePrompt->move(Gauge->x() + Gauge->width() + 16,
                                (ProgressHeight - labConsumedTimePrompt->height()) / 2);
    labConsumedTime->move(labConsumedTimePrompt->x() + labConsumedTimePrompt->width(), labConsumedTimePrompt->y());
    // The folder label starts at least 190 pixels after the elapsed time, or at half the panel if
    // that is further right, and takes the rest of the row.
    const int dirLeft = std::max(labConsumedTime->x() + 190, palProgress->width() / 2);
    labCurSearchDir->setGeometry(dirLeft, 0, palProgress->width() - dirLeft, ProgressHeight);

    const int resultsTop = progressTop + ProgressHeight + 4;
    labSearchResultsPrompt->move(Margin, resultsTop);
    const int listTop = resultsTop + labSearchResultsPrompt->height() + 4;
    // The list takes the height left above the footer, but no less than 40 pixels.
    fl->setGeometry(Margin, listTop, w - 2 * Margin, std::max(40, h - FooterHeight - listTop));

    const int buttonTop = h - FooterHeight + (FooterHeight - ButtonHeight) / 2;
    btnHelp->move(Margin, buttonTop);
    // The footer buttons are placed from the right edge leftwards, 8 pixels apart.
    btnClose->move(w - Margin - btnClose->width(), buttonTop);
    btnUnselectAll->move(btnClose->x() - 8 - btnUnselectAll->width(), buttonTop);
    btnSelectAll->move(btnUnselectAll->x() - 8 - btnSelectAll->width(), buttonTop);
    // With multiple selection the select buttons are visible, so Add Selected goes left of them;
    // otherwise it goes left of Close.
    const QPushButton* anchor = FMultiSelect ? btnSelectAll : btnClose;
    btnAddSelected->move(anchor->x() - btnAddSelected->width() - 17, buttonTop);
}

void TSearchForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    LayoutControls();
}

void TSearchForm::SetSkins(const TbsSkinData* FormSkinData, const TbsSkinData* CtrlSkinData,
                           const TbsSkinData* DialogSkinData, const TbsSkinHint* SkinHint)
{
    const struct {
        TbsSkinData* Own;
        const TbsSkinData* Given;
    } holders[]
        = {{&bsFormSkinData, FormSkinData}, {&bsCtrlSkinData, CtrlSkinData}, {&bsDialogSkinData, DialogSkinData}};
    for (const auto& h : holders) {
        // Only empty holders are filled, so the first skin given for each holder stays; the skin
        // hint is likewise set only once.
        if (!h.Given || !h.Own->CompressedStoredSkin->Empty())
            continue;
        h.Own->CompressedStoredSkin->StyleSheet = h.Given->StyleSheet();
        if (h.Given->ResourceStrData)
            h.Own->ResourceStrData = h.Given->ResourceStrData;
    }
    if (!bsSkinHint)
        bsSkinHint = SkinHint;
    ApplySkins();
}

void TSearchForm::SetMultiSelect(bool IsMultiSelect)
{
    FMultiSelect = IsMultiSelect;
    fl->setSelectionMode(IsMultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (!IsMultiSelect) {
        // Single mode keeps one selected row at most.
        const QModelIndexList rows = fl->selectionModel()->selectedRows();
        if (rows.size() > 1) {
            const QModelIndex keep = fl->currentIndex().isValid() ? fl->currentIndex() : rows.first();
            fl->selectionModel()->select(keep, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }
    // The select buttons are shown only with multiple selection; the layout then moves Add
    // Selected to match.
    btnSelectAll->setVisible(IsMultiSelect);
    btnUnselectAll->setVisible(IsMultiSelect);
    LayoutControls();
}

QStringList TSearchForm::SelectedFiles() const
{
    // Ranges of rows rather than an index per row: a selection of all of a
    // hundred thousand rows is one range.
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& range : fl->selectionModel()->selection())
        if (range.isValid())
            ranges.emplace_back(range.top(), range.bottom());
    // Sorted by first row, so a running limit is enough to skip rows already taken.
    std::sort(ranges.begin(), ranges.end());
    QStringList files;
    int next = 0;  // rows below it are taken already; ranges may overlap
    for (const auto& [top, bottom] : ranges) {
        // Ranges (5,9) and (7,12) give rows 5 to 9, then 10 to 12 only. The rows are those of the
        // listed, flushed rows.
        for (int row = std::max(top, next); row <= bottom; ++row)
            files << FResults->FullPath(row);
        next = std::max(next, bottom + 1);
    }
    return files;
}

void TSearchForm::ClearSearchResults()
{
    FResults->Clear();
    // After Clear the count is 0, so the label changes unless it already showed 0.
    ShowFoundCount();
    labCurSearchDir->clear();
    SetLabel(labConsumedTimePrompt, SConsumedTimePromptLabel);
    SetLabel(labConsumedTime, FormatElapsedTime(SConsumedTimeLabel, 0));
}

void TSearchForm::ShowFoundCount()
{
    // Skips the label update, and the new size it needs, when the count has not changed since it
    // was last shown.
    if (FLastFoundCountShown == FResults->Count())
        return;
    FLastFoundCountShown = FResults->Count();
    SetLabel(labProgress, Format(SFoundFileCount, FResults->Count()));
}

// ---- advanced options ----------------------------------------------------------------

void TSearchForm::EnableChildControls(QWidget* Control, bool Enabled)
{
    // Recursing over direct children reaches every descendant; the group itself stays enabled, so
    // it can still be ticked.
    for (QWidget* child : Control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->setEnabled(Enabled);
        EnableChildControls(child, Enabled);
    }
}

void TSearchForm::SetAdvOptControls()
{
    for (QGroupBox* group : {gbFileSize, gbFileAttr, gbFileTime})
        EnableChildControls(group, group->isChecked());
    // Runs after the group pass: within a ticked group each spin box follows its own check box.
    if (gbFileSize->isChecked()) {
        txtMinSize->setEnabled(chkFileMinSize->isChecked());
        txtMaxSize->setEnabled(chkFileMaxSize->isChecked());
    }
    if (gbFileTime->isChecked()) {
        txtFileCreatedTime->setEnabled(chkFileCreatedTime->isChecked());
        txtFileLastAccessedTime->setEnabled(chkFileLastAccessedTime->isChecked());
        txtFileModifiedTime->setEnabled(chkFileModifiedTime->isChecked());
    }
}

void TSearchForm::btnAdvOptionsClick()
{
    // Read before the resize; it bounds the downward move when the panel collapses.
    const int screenHeight = screen() ? screen()->geometry().height() : 0;
    if (palAdvOptions->height() == 0) {
        palAdvOptions->setEnabled(true);
        palAdvOptions->resize(palAdvOptions->width(), AdvOptionsHeight);
        const int grown = height() + AdvOptionsHeight;
        // The minimum height changes with the panel, and is lowered before the shrinking resize,
        // which would otherwise be held at the old minimum.
        setMinimumHeight(minimumHeight() + AdvOptionsHeight);
        resize(width(), grown);
        // Moves the window up 65 pixels so the taller form stays on screen, though never above the
        // top edge.
        move(x(), std::max(0, y() - 65));
        btnAdvOptions->setText(QStringLiteral("&-"));
    } else {
        palAdvOptions->setEnabled(false);
        palAdvOptions->resize(palAdvOptions->width(), 0);
        setMinimumHeight(minimumHeight() - AdvOptionsHeight);
        resize(width(), height() - AdvOptionsHeight);
        // Moves the window back down 65 pixels, but not past the screen height.
        move(x(), std::min(screenHeight, y() + 65));
        btnAdvOptions->setText(QStringLiteral("&+"));
    }
    LayoutControls();
}

// ---- searching ---------------------------------------------------------------------

void TSearchForm::btnSearchClick()
{
    // During a search the same button stops it, and the cancellation is reported.
    if (FInSearch) {
        FPromptOnCancel = true;
        lf.Cancel();
        return;
    }

    // 1.-3.
    lf.FileMasks = cmbFileName->currentData().toString();
    const QString driveEntry = Format(SDefaultSearchDirItem, FHardDrives);
    // The drive entry stands for every local disk, so Dirs receives FHardDrives, a ";"-separated
    // list like any typed one; any other text is used as typed.
    lf.Dirs = cmbDirectory->currentText() == driveEntry ? FHardDrives : cmbDirectory->currentText();
    lf.RecurseSubDirs = chkSearchSubDirs->isChecked();

    // 4. Kilobytes of 1024 bytes.
    int64_t minSize = 0;
    int64_t maxSize = 0;
    if (gbFileSize->isChecked()) {
        const int64_t minBytes = int64_t(txtMinSize->value()) * 1024;
        const int64_t maxBytes = int64_t(txtMaxSize->value()) * 1024;
        // The bounds are compared only when both are ticked: 10 KB and 5 KB give 10240 > 5120, an
        // error box, and no search.
        if (chkFileMinSize->isChecked() && chkFileMaxSize->isChecked() && minBytes > maxBytes) {
            bsSkinMessage.MessageDlg(SInvalidMinMaxFileSize, TMsgDlgType::mtError, mbOKOnly());
            return;
        }
        // An unticked bound stays 0, which TFileSearch reads as no lower bound and no upper bound.
        if (chkFileMinSize->isChecked())
            minSize = minBytes;
        if (chkFileMaxSize->isChecked())
            maxSize = maxBytes;
    }
    lf.MinSize = minSize;
    lf.MaxSize = maxSize;

    // 5.
    TFileAttrs attrs;
    // An unticked group accepts any file. A ticked group passes only the ticked attributes, and
    // with none ticked the set is empty.
    if (!gbFileAttr->isChecked()) {
        attrs.Include(TFileAttr::fmAnyfile);
    } else {
        const struct {
            QCheckBox* Check;
            TFileAttr Attr;
        } boxes[] = {{chkFileReadOnlyAttr, TFileAttr::fmReadOnly},
                     {chkFileHiddenAttr, TFileAttr::fmHidden},
                     {chkFileSystemAttr, TFileAttr::fmSystem},
                     {chkFileArchiveAttr, TFileAttr::fmArchive}};
        for (const auto& b : boxes)
            if (b.Check->isChecked())
                attrs.Include(b.Attr);
    }
    lf.Attributes = attrs;

    // 6. A day count N means within the last N x 24 hours.
    TSearchDateChecks checks;
    if (gbFileTime->isChecked()) {
        if (chkFileCreatedTime->isChecked())
            checks.Include(TSearchDateCheck::scdCreateAfter);
        if (chkFileLastAccessedTime->isChecked())
            checks.Include(TSearchDateCheck::scdAccessedAfter);
        if (chkFileModifiedTime->isChecked())
            checks.Include(TSearchDateCheck::scdModifiedAfter);
    }
    lf.CheckDates = checks;
    // Thresholds are always set, but only those in CheckDates are checked. TDateTime counts days,
    // so now 45000.75 and 7 days give 44993.75.
    const TDateTime now = DateTimeNow();
    lf.CreatedAfter = now - txtFileCreatedTime->value();
    lf.AccessedAfter = now - txtFileLastAccessedTime->value();
    lf.ModifiedAfter = now - txtFileModifiedTime->value();

    // 8.
    btnSearch->setText(SStopSearchCaption);
    SetSkinElement(btnSearch, QStringLiteral("stopbutton"));
    // Results are cleared before the search starts, so a new search lists a path found before.
    ClearSearchResults();
    FStartTime = now;
    Timer->start();
    FPromptOnCancel = true;
    FInSearch = true;
    Gauge->SetBusy(true);
    // Invalidated so that the first folder event updates the display at once.
    FShownAt.invalidate();

    // 9. Returns when the search has ended; the events did the rest.
    try {
        // Blocks until the search has ended; input is processed inside it through the search's
        // ProcessMessages.
        lf.Execute();
    } catch (...) {
        // Resets the button, timer and gauge before the exception reaches Guarded.
        EndSearch();
        throw;
    }
    EndSearch();
    // Set by WMClose when the user confirmed closing during the search; FInSearch is now false, so
    // WMClose ends the dialog.
    if (FCloseAfterSearch) {
        FCloseAfterSearch = false;
        WMClose();
    }
}

void TSearchForm::lfDirChange(TFileSearch&, const QString& Name)
{
    // Input is handled at every folder, but the rows and labels change at
    // most every ShowInterval: redrawing the window for each of thousands of
    // folders a second would cost more than the search itself, and no one
    // reads that fast. The first rows show at once.
    const bool firstRows = FResults->rowCount() == 0 && FResults->Count() > 0;
    if (FShownAt.isValid() && FShownAt.elapsed() < ShowIntervalMs && !firstRows)
        return;
    FShownAt.start();
    FResults->Flush();
    ShowFoundCount();
    labCurSearchDir->setText(SCurSearchDirPrompt + u' ' + Name);
}

void TSearchForm::lfFound(TFileSearch&, const TFoundFileData& FileData)
{
    // A duplicate path is refused by the model and nothing else happens.
    FResults->Add(FileData);
}

void TSearchForm::EndSearch()
{
    // Called from the end events and again after Execute returns; each step can run twice with the
    // same result.
    FResults->Flush();
    ShowFoundCount();
    btnSearch->setText(SStartSearchCaption);
    SetSkinElement(btnSearch, QStringLiteral("startbutton"));
    Timer->stop();
    labCurSearchDir->clear();
    FInSearch = false;
    Gauge->SetBusy(false);
}

void TSearchForm::lfFinished(TFileSearch&)
{
    // The button and timer are reset before the modal box shows the final count, listed and
    // queued.
    EndSearch();
    bsSkinMessage.MessageDlg(Format(SSearchCompleted, FResults->Count()), TMsgDlgType::mtInformation, mbOKOnly());
}

void TSearchForm::lfCancel(TFileSearch&)
{
    EndSearch();
    // Off when the cancel came from a confirmed close, which needs no second box.
    if (FPromptOnCancel)
        bsSkinMessage.MessageDlg(SSearchCancelled, TMsgDlgType::mtInformation, mbOKOnly());
}

void TSearchForm::lfEnd(TFileSearch&)
{
    EndSearch();
}

void TSearchForm::TimerTimer()
{
    // The difference of two TDateTime values is in days; FormatElapsedTime turns it into the
    // label.
    if (FInSearch)
        SetLabel(labConsumedTime, FormatElapsedTime(SConsumedTimeLabel, DateTimeNow() - FStartTime));
}

// ---- buttons -----------------------------------------------------------------------

void TSearchForm::btnSelectDirClick()
{
    QFileDialog dialog(this, SSelDirDlgCaption);
    dialog.setObjectName(QStringLiteral("SelectDirDialog"));
    // The toolkit's own dialog, limited to folders.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const QFileInfo start(cmbDirectory->currentText().trimmed());
    // Starts in the typed folder if it exists; otherwise the dialog keeps its default start
    // folder.
    if (!cmbDirectory->currentText().trimmed().isEmpty() && start.isDir())
        dialog.setDirectory(start.absoluteFilePath());
    if (ShowModal(&dialog) != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    // Clearing the index first keeps the drive entry from being shown, so the chosen path becomes
    // the combo's text and is searched as typed.
    cmbDirectory->setCurrentIndex(-1);
    cmbDirectory->setEditText(chosen.first());
}

void TSearchForm::btnAddSelectedClick()
{
    if (!fl->selectionModel()->hasSelection()) {
        bsSkinMessage.MessageDlg(SSelSearchFile, TMsgDlgType::mtError, mbOKOnly());
        return;
    }
    // Tag 1 marks the dialog for Accepted. FAddSelectedPending lets WMClose undo the mark if the
    // user then declines to stop a running search.
    Tag = 1;
    FAddSelectedPending = true;
    // Queued, so WMClose runs later from the event loop rather than inside this click handler.
    QMetaObject::invokeMethod(
        this, [this] { Guarded([this] { WMClose(); }); }, Qt::QueuedConnection);
}

void TSearchForm::btnCloseClick()
{
    QMetaObject::invokeMethod(
        this, [this] { Guarded([this] { WMClose(); }); }, Qt::QueuedConnection);
}

void TSearchForm::btnSelectAllClick()
{
    fl->selectAll();
    fl->setFocus();
}

void TSearchForm::btnUnselectAllClick()
{
    fl->clearSelection();
}

void TSearchForm::btnHelpClick()
{
    FormHelp();
}

bool TSearchForm::FormHelp()
{
    ShellOpen(ApplicationHelpFile(), QStringLiteral("open"), this);
    return true;
}

// ---- closing -----------------------------------------------------------------------

void TSearchForm::WMClose()
{
    // A close during a search needs confirmation.
    if (FInSearch) {
        if (bsSkinMessage.MessageDlg(SCancelSearchConfirm, TMsgDlgType::mtConfirmation, mbYesNo()) != mrYes) {
            // Staying to search on is no choice of rows: a later Close must
            // not hand them over.
            if (FAddSelectedPending)
                Tag = 0;
            FAddSelectedPending = false;
            return;
        }
        // No cancellation box, and btnSearchClick closes the window once Execute has returned.
        FPromptOnCancel = false;
        // The window closes once the cancelled search has returned.
        FCloseAfterSearch = true;
        lf.Cancel();
        return;
    }
    // Any later close starts without a pending choice of rows.
    FAddSelectedPending = false;
    if (isVisible())
        done(Tag != 0 ? QDialog::Accepted : QDialog::Rejected);
}

void TSearchForm::closeEvent(QCloseEvent* e)
{
    // The system close is always refused here; the window ends only through done in WMClose, after
    // any confirmation.
    e->ignore();
    Guarded([this] { WMClose(); });
}

void TSearchForm::reject()
{
    // Escape presses Close.
    btnClose->click();
}

QString TSearchForm::GetLocalHardDrives()
{
    QString drives;
    for (const QString& root : LocalDiskMountPoints())
        drives += root + u';';
    return drives;
}
