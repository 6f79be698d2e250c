/*
 * A save dialog built on Qt's non-native file dialog, with a panel holding a system-information
 * check box added to the dialog's grid. The panel is placed in the constructor and again on show,
 * in case the grid was not there yet; DoShow also sizes the box to its caption. accept asks before
 * an existing file is replaced, using a message box with MessageBox's skins. Execute runs the
 * dialog modally and keeps the chosen name for FileName.
 */
#include "support/logdlg.h"

#include "platform/MessageBox.h"
#include "platform/ModalShow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QToolTip>
#include <QVBoxLayout>

TSaveLogDialog::TSaveLogDialog(QWidget* AOwner) : QFileDialog(AOwner)
{
    // Only Qt's own dialog can hold the check box.
    setOption(QFileDialog::DontUseNativeDialog, true);
    // The question is asked in accept(), with the program's message box.
    setOption(QFileDialog::DontConfirmOverwrite, true);
    // Save mode with any file name, so names not yet on disk can be typed.
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setSizeGripEnabled(true);

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("InfoPanel"));
    auto* panelLayout = new QVBoxLayout(FPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    FSysInfoCheck = new QCheckBox(FPanel);
    FSysInfoCheck->setObjectName(QStringLiteral("SystemInfoCheckBox"));
    FSysInfoCheck->setText(SysInfoCaption());
    FSysInfoCheck->setToolTip(SysInfoHint());
    FSysInfoCheck->setAccessibleDescription(SysInfoHint());
    // Checked by default, so a report includes system information unless the user clears the box.
    FSysInfoCheck->setChecked(true);
    panelLayout->addWidget(FSysInfoCheck, 0, Qt::AlignTop | Qt::AlignLeft);
    // These are starting sizes only; DoShow fixes both to the box's size hint.
    FPanel->resize(313, 30);
    FSysInfoCheck->resize(149, 17);
    PlacePanel();
}

TSaveLogDialog::~TSaveLogDialog() = default;

QString TSaveLogDialog::SysInfoCaption()
{
    return QStringLiteral("Include S&ystem Information");
}

QString TSaveLogDialog::SysInfoHint()
{
    return QStringLiteral("Include system information in the log file");
}

bool TSaveLogDialog::IncludeSysInfo() const
{
    return FSysInfoCheck->isChecked();
}

void TSaveLogDialog::SetIncludeSysInfo(bool Value)
{
    FSysInfoCheck->setChecked(Value);
}

void TSaveLogDialog::PlacePanel()
{
    // Under the file name and type boxes, in their column, so that it lines
    // up with them; the buttons keep their column to the right.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    // Without a grid layout nothing is placed. A panel already in the grid is not added again, so
    // repeated calls add it only once.
    if (!grid || grid->indexOf(FPanel) >= 0)
        return;
    // Column 1 is used when the file name box or its grid position is not found.
    int column = 1;
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        int row = 0, span = 0, columnSpan = 0;
        const int index = grid->indexOf(name);
        if (index >= 0)
            grid->getItemPosition(index, &row, &column, &span, &columnSpan);
    }
    // The panel goes in a new row at the bottom of the grid, one cell wide.
    grid->addWidget(FPanel, grid->rowCount(), column, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    // Tab goes from the file type box to the check box.
    if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        QWidget::setTabOrder(types, FSysInfoCheck);
}

void TSaveLogDialog::DoShow()
{
    PlacePanel();
    // The caption is set again and measured after the dialog's font is copied, so the fixed size
    // fits the text as drawn.
    FSysInfoCheck->setText(SysInfoCaption());
    // Sized to its caption in the dialog's font.
    FSysInfoCheck->setFont(font());
    const QSize size = FSysInfoCheck->sizeHint();
    FSysInfoCheck->setFixedSize(size);
    FPanel->setFixedSize(size);
}

void TSaveLogDialog::DoClose()
{
    // Hides any tooltip, such as the check box's hint, that may still be showing once the dialog
    // has closed.
    QToolTip::hideText();
}

void TSaveLogDialog::showEvent(QShowEvent* e)
{
    DoShow();
    QFileDialog::showEvent(e);
}

bool TSaveLogDialog::Execute()
{
    // Cleared first so a cancelled run leaves FileName empty.
    FFileName.clear();
    const int result = ShowModal(this);
    DoClose();
    if (result != QDialog::Accepted)
        return false;
    const QStringList files = selectedFiles();
    // An accepted dialog with no name, or an empty one, still counts as cancelled.
    if (files.isEmpty() || files.first().isEmpty())
        return false;
    FFileName = files.first();
    return true;
}

void TSaveLogDialog::accept()
{
    const QStringList files = selectedFiles();
    // Only a single selected file that exists and is not a folder is asked about; otherwise the
    // base accept runs directly.
    if (files.size() == 1) {
        const QFileInfo info(files.first());
        if (info.exists() && !info.isDir()) {
            TbsSkinMessage box(this);
            // Without MessageBox the question box keeps its default skins.
            if (MessageBox) {
                box.SkinData = MessageBox->SkinData;
                box.CtrlSkinData = MessageBox->CtrlSkinData;
            }
            // Qt's own words for its own dialog's question.
            const QString text = QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName());
            // Any answer but Yes returns without accepting, which leaves the dialog open for
            // another name.
            if (box.MessageDlg2(text, windowTitle(), TMsgDlgType::mtWarning, mbYesNo()) != mrYes)
                return;
        }
    }
    QFileDialog::accept();
}
