// The file search window: finds STL files on the local disks or below
// folders the user names, and hands the rows the user selects back to the
// window that opened it. Created once after the main window and kept for the
// whole run; its results stay until the next search.
//
// Calling protocol: SetSkins, SetMultiSelect, Tag := 0, show modally; when
// Tag is not 0 afterwards, SelectedFiles() are the user's choice.
#pragma once

#include "platform/DateTimeFormat.h"
#include "platform/MessageBox.h"
#include "platform/SkinData.h"
#include "search/FileSearch.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class QTreeView;
class TBusyGauge;
class TFoundFilesModel;
class TTarqPanel;

class TSearchForm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchForm(QWidget* parent = nullptr);
    ~TSearchForm() override;

    // --- public operations ---
    void InitUI();
    void ClearSearchResults();
    void SetSkins(const TbsSkinData* FormSkinData, const TbsSkinData* CtrlSkinData, const TbsSkinData* DialogSkinData,
                  const TbsSkinHint* SkinHint);
    void SetMultiSelect(bool IsMultiSelect);

    // Full paths of the selected rows, in row order.
    QStringList SelectedFiles() const;
    TFoundFilesModel* Results() const { return FResults; }

    // The result flag: 1 once the user chose Add Selected; the caller sets it to 0.
    int Tag = 0;

    // --- state ---
    QString FHardDrives;
    bool FInSearch = false;
    bool FPromptOnCancel = true;
    TDateTime FStartTime = 0;

    // --- event handlers ---
    void FormCreate();
    void btnSearchClick();
    void lfFound(TFileSearch& Sender, const TFoundFileData& FileData);
    void lfDirChange(TFileSearch& Sender, const QString& Name);
    void lfFinished(TFileSearch& Sender);
    void lfCancel(TFileSearch& Sender);
    void lfEnd(TFileSearch& Sender);
    void btnSelectDirClick();
    void btnAddSelectedClick();
    void btnCloseClick();
    void btnSelectAllClick();
    void btnUnselectAllClick();
    void btnAdvOptionsClick();
    void SetAdvOptControls();
    void TimerTimer();
    void btnHelpClick();
    bool FormHelp();
    // The close request, for every way of closing the window.
    void WMClose();

    // --- components ---
    TTarqPanel* palHeader;
    QLabel* imgIcon;
    QLabel* labTitle;

    TTarqPanel* palOptions;
    QLabel* labFileNamePrompt;
    QComboBox* cmbFileName;
    QLabel* labSearchInPrompt;
    QComboBox* cmbDirectory;
    QPushButton* btnSelectDir;
    QCheckBox* chkSearchSubDirs;
    QPushButton* btnSearch;
    QLabel* labAdvOptionsPrompt;
    QPushButton* btnAdvOptions;

    TTarqPanel* palAdvOptions;
    QGroupBox* gbFileSize;
    QCheckBox* chkFileMinSize;
    QSpinBox* txtMinSize;
    QLabel* labMinSizeUnit;
    QCheckBox* chkFileMaxSize;
    QSpinBox* txtMaxSize;
    QLabel* labMaxSizeUnit;
    QGroupBox* gbFileAttr;
    QCheckBox* chkFileReadOnlyAttr;
    QCheckBox* chkFileHiddenAttr;
    QCheckBox* chkFileSystemAttr;
    QCheckBox* chkFileArchiveAttr;
    QGroupBox* gbFileTime;
    QCheckBox* chkFileCreatedTime;
    QSpinBox* txtFileCreatedTime;
    QLabel* labCreatedDays;
    QCheckBox* chkFileLastAccessedTime;
    QSpinBox* txtFileLastAccessedTime;
    QLabel* labLastAccessedDays;
    QCheckBox* chkFileModifiedTime;
    QSpinBox* txtFileModifiedTime;
    QLabel* labModifiedDays;

    TTarqPanel* palProgress;
    QLabel* labProgress;
    TBusyGauge* Gauge;
    QLabel* labConsumedTimePrompt;
    QLabel* labConsumedTime;
    QLabel* labCurSearchDir;

    QLabel* labSearchResultsPrompt;
    QTreeView* fl;

    QPushButton* btnHelp;
    QPushButton* btnAddSelected;
    QPushButton* btnSelectAll;
    QPushButton* btnUnselectAll;
    QPushButton* btnClose;

    QTimer* Timer;
    QAction* HelpContents;
    TFileSearch lf;

    TbsCompressedStoredSkin bsFormCompressedStoredSkin;
    TbsSkinData bsFormSkinData;
    TbsCompressedStoredSkin bsCtrlCompressedStoredSkin;
    TbsSkinData bsCtrlSkinData;
    TbsCompressedStoredSkin bsDialogCompressedStoredSkin;
    TbsSkinData bsDialogSkinData;
    const TbsSkinHint* bsSkinHint = nullptr;
    TbsSkinMessage bsSkinMessage;

    // Heights of the advanced options while shown, and of their growth.
    static constexpr int AdvOptionsHeight = 131;
    static constexpr int FormWidth = 965;
    static constexpr int FormHeight = 595;
    static constexpr int FormMinWidth = 757;
    static constexpr int FormMinHeight = 497;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void CreateComponents();
    void ConnectHandlers();
    void LayoutControls();
    void LayoutCheckColumn(QGroupBox* Group, const QVector<QCheckBox*>& Checks, const QVector<QSpinBox*>& Spins,
                           const QVector<QLabel*>& Units);
    void ApplySkins();
    void Guarded(const std::function<void()>& Handler);
    void ShowFoundCount();

    QString GetLocalHardDrives();
    void EndSearch();
    void EnableChildControls(QWidget* Control, bool Enabled);

    TFoundFilesModel* FResults;
    QString FFileMask;
    bool FMultiSelect = false;
    bool FCloseAfterSearch = false;
    bool FAddSelectedPending = false;
    int FLastFoundCountShown = -1;
    QElapsedTimer FShownAt;
    static constexpr qint64 ShowIntervalMs = 250;
};

// The one search window of the program, set while it exists.
extern TSearchForm* SearchForm;
