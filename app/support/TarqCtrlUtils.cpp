/*
 * Small helpers for skinned dialogs. One copies skin data from one holder to another, one measures
 * text in a check box's font, and one gives a window an F1 help action whose triggered signal the
 * caller connects.
 */
#include "support/TarqCtrlUtils.h"

#include "platform/SkinData.h"

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>

void AssignSkinData(const TbsSkinData* Source, TbsSkinData* Target)
{
    if (!Source || !Target)
        return;
    // An empty stored skin is not copied, so Target keeps its own. The skin list and its index are
    // copied together, so the index always refers to the list it came with.
    if (Source->CompressedStoredSkin && !Source->CompressedStoredSkin->Empty())
        Target->CompressedStoredSkin = Source->CompressedStoredSkin;
    if (Source->CompressedSkinList) {
        Target->CompressedSkinList = Source->CompressedSkinList;
        Target->SkinIndex = Source->SkinIndex;
    }
    if (Source->ResourceStrData)
        Target->ResourceStrData = Source->ResourceStrData;
}

int GetTextWidth(const QString& Text, const QCheckBox* CheckBox)
{
    if (!CheckBox)
        return 0;
    return QFontMetrics(CheckBox->font()).horizontalAdvance(Text);
}

QAction* AddHelpContentsAction(QWidget* Window)
{
    // The action is parented to Window, which owns it; Window is dereferenced, so it must not be
    // null.
    auto* action = new QAction(Window);
    action->setObjectName(QStringLiteral("HelpContents"));
    action->setShortcut(QKeySequence(Qt::Key_F1));
    action->setShortcutContext(Qt::WindowShortcut);
    Window->addAction(action);
    return action;
}
