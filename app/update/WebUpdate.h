// The product update: fetches the update information file, compares the
// version it announces with the running program's, shows the release notes,
// and on the user's Yes downloads, checks and starts the installer.
#pragma once

#include "platform/MessageBox.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

class QWidget;
class TbsSkinData;
class TbsSkinHint;
class TLangIniFile;

// A file operation failed; the text is the system's.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TWebUpdate {
public:
    // Keeps the references; frees none of them. AOwner owns the dialogs opened.
    TWebUpdate(QWidget* AOwner, const TbsSkinData* FormSkinData, const TbsSkinData* CtrlSkinData,
               const TbsSkinHint* SkinHint, const TbsSkinMessage* SkinMessage);

    // The whole check, from fetching the information file to the upgrade
    // question and, on Yes, the download and start of the installer. Silent on
    // every failure before the question; raises EInOutError when no temporary
    // file can be made.
    void CheckUpdate();

    // --- version numbers: four 16-bit fields, the major one highest ---
    // Parts separated by ".", "," or line breaks; blanks before a part skipped,
    // empty parts dropped; a part that is no decimal number counts 0; only the
    // low 16 bits of a part and only the first four parts count.
    static uint64_t ParseVersion(const QString& Text);
    // The version record of FileName as one number; 0 when it has none.
    static uint64_t GetExeVersion(const QString& FileName);
    // Whether Remote is an update for Local (neither unknown, Remote higher).
    static bool IsNewerVersion(uint64_t Local, uint64_t Remote);

    // The update information address: the environment's MESHWRIGHT_UPDATE_URL,
    // else the one the program was built with.
    static QString InformationURL();
    // ".ext" of the file name in an installer address; ".bin" when it has none
    // or one that is unfit for a file name.
    static QString InstallerExtension(const QString& URL);
    // The lines of a release-notes file: a byte-order mark selects UTF-8 or
    // UTF-16, otherwise UTF-8 with Windows-1252 for stray bytes.
    static QStringList LoadTextLines(const QString& FileName);
    // A new empty file "tmp..." in the temporary folder, readable by the user only.
    static QString CreateTempFile();

private:
    bool DownloadFile(const QString& URL, const QString& FileName, int64_t MaxBytes);
    bool IsNewVersionAvailable(const TLangIniFile& Ini, QString& NewVerStr);
    void GetWhatsNewFile(const TLangIniFile& Ini, QString& FileName);
    int ShowNewVersionDialog(const TLangIniFile& Ini, const QString& NewVerStr);
    bool DownloadAndInstall(const TLangIniFile& Ini);
    bool DownloadFileWithProgress(const QString& URL, const QString& FileName);
    bool StartInstaller(const QString& FileName);
    const TbsSkinMessage& Messages() const { return FSkinMessage ? *FSkinMessage : FOwnMessage; }

    QWidget* FOwner;
    const TbsSkinData* FFormSkinData;
    const TbsSkinData* FCtrlSkinData;
    const TbsSkinHint* FSkinHint;
    const TbsSkinMessage* FSkinMessage;
    TbsSkinMessage FOwnMessage;  // when none was given
};
