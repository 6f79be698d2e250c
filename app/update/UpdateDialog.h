// What the update dialogs share: skins taken over from the owner's holders,
// the information icon, F1 for help, links opened with the desktop, and the
// deferred start a dialog posts to itself when it is first shown.
#pragma once

#include "platform/SkinData.h"

#include <QDialog>
#include <QEvent>

class QAction;
class QLabel;

class TUpdateDialog : public QDialog {
    Q_OBJECT
public:
    TUpdateDialog(QWidget* AOwner, const TbsSkinData* FormSkinData, const TbsSkinData* CtrlSkinData,
                  const TbsSkinHint* SkinHint);

    QAction* HelpContents;

    // Opens the application's help file; true: the request is handled.
    bool FormHelp();
    // Opens HRef with the desktop.
    void labMsgLinkClick(const QString& HRef);

    // The same message the main window posts to itself after its first showing.
    static QEvent::Type DeferredStartEvent();

protected:
    // A 32x32 information icon at the top left of the client area.
    QLabel* CreateIcon();
    // A label for HTML messages whose links go to labMsgLinkClick.
    QLabel* CreateHtmlLabel(const char* Name);
    // Whether the show handler still has to run (it runs once).
    bool TakeFirstShow();

    bool event(QEvent* e) override;
    virtual void WMDeferredStart() {}

    TbsSkinData bsSkinData;
    TbsSkinData bsCtrlSkinData;
    TbsSkinHint bsSkinHint;

private:
    bool FShowPending = true;
};

// Text that a server or a user supplied, made safe to put into a rich-text label.
QString HtmlEscaped(const QString& Text);
