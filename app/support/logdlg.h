// The save dialog of the repair log: Qt's own file dialog with one more check
// box, below the file name and type boxes, that asks for a report with system
// information instead of the log lines alone.
#pragma once

#include <QFileDialog>
#include <QString>

class QCheckBox;
class TbsSkinMessage;

class TSaveLogDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TSaveLogDialog(QWidget* AOwner = nullptr);
    ~TSaveLogDialog() override;

    // Fixed English texts of the check box; they are not translated.
    static QString SysInfoCaption();
    static QString SysInfoHint();

    bool IncludeSysInfo() const;
    void SetIncludeSysInfo(bool Value);

    // Runs the dialog (through the modal-show seam); true when the user
    // confirmed a file name, which FileName then gives.
    bool Execute();
    QString FileName() const { return FFileName; }

    // Gives its skins to the overwrite question; none: the plain box.
    const TbsSkinMessage* MessageBox = nullptr;

    QWidget* FPanel;
    QCheckBox* FSysInfoCheck;

    // Asks before an existing file is replaced, through the program's message box.
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;
    void DoShow();
    void DoClose();

private:
    void PlacePanel();
    QString FFileName;
};
