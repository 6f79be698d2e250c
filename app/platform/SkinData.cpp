/*
 * Resolves a skin's style sheet, preferring a non-empty stored skin to a list entry, and joins the
 * form, control and hint sheets into one widget style sheet in that order.
 */
#include "platform/SkinData.h"

#include <QWidget>

QString TbsSkinData::StyleSheet() const
{
    if (CompressedStoredSkin && !CompressedStoredSkin->Empty())
        return CompressedStoredSkin->StyleSheet;
    // With no list, or an index outside it, the sheet is empty.
    if (CompressedSkinList && SkinIndex >= 0 && SkinIndex < CompressedSkinList->Skins.size())
        return CompressedSkinList->Skins[SkinIndex].StyleSheet;
    return QString();
}

void ApplySkin(QWidget* widget, const TbsSkinData* formSkin, const TbsSkinData* ctrlSkin, const TbsSkinHint* hint)
{
    if (!widget)
        return;
    QStringList parts;
    if (formSkin)
        parts << formSkin->StyleSheet();
    if (ctrlSkin)
        parts << ctrlSkin->StyleSheet();
    if (hint)
        parts << hint->StyleSheet;
    // Empty sheets are dropped so the join adds no blank lines; when all are empty the widget gets
    // an empty style sheet.
    parts.removeAll(QString());
    widget->setStyleSheet(parts.join(u'\n'));
}
