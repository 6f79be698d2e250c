/*
 * Turns filter text of the "description|patterns|description|patterns" form into Qt name filters
 * and puts them on a QFileDialog. The raw text is kept in the dialog's "filterText" property, so
 * FilterText can return it and SetDialogFilter can tell a first setup from a later one. Indexes
 * are 1-based going in and coming out. An index that is out of range, or a selection that matches
 * nothing, falls back to the first entry.
 */
#include "mainwindow/DialogFilter.h"

#include <QFileDialog>
#include <QLineEdit>

QStringList DialogNameFilters(const QString& Filter)
{
    const QStringList parts = Filter.split(u'|');
    QStringList filters;
    // Reads the parts in pairs; a trailing description with no pattern part after it is dropped.
    // For example, "Mesh|*.stl" gives the single entry "Mesh (*.stl)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            // Empty pieces between semicolons are skipped. "*.*" becomes "*" so that names without
            // a dot still match.
            patterns << (p == QStringLiteral("*.*") ? QStringLiteral("*") : p);
        }
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        const QString shown = u'(' + patterns.join(u' ') + u')';
        // Qt reads the patterns from the last parentheses of a filter, so they
        // go last, in place of the ones a description may already show.
        const QString original = u'(' + QString(parts[i + 1].trimmed()).replace(u';', u' ') + u')';
        QString base = description;
        // Strips the description's own pattern list only when it is exactly the raw patterns with
        // ";" turned into spaces. For example, "All (*.*)|*.*" gives base "All" and the entry "All
        // (*)".
        if (base.endsWith(original))
            base = base.left(base.size() - original.size()).trimmed();
        filters << (base.isEmpty() ? shown : base + u' ' + shown);
    }
    // An empty or single-part Filter still leaves the dialog one entry, matching every file.
    if (filters.isEmpty())
        filters << QStringLiteral("(*)");
    return filters;
}

void SetDialogFilter(QFileDialog* Dialog, const QString& Filter)
{
    // On the first call the property is not yet set, so entry 1 is chosen. Later calls keep the
    // position the user had under the new text.
    const int index = Dialog->property("filterText").isValid() ? FilterIndex(Dialog) : 1;
    Dialog->setProperty("filterText", Filter);
    Dialog->setNameFilters(DialogNameFilters(Filter));
    SetFilterIndex(Dialog, index);
}

QString FilterText(const QFileDialog* Dialog)
{
    return Dialog->property("filterText").toString();
}

int FilterIndex(const QFileDialog* Dialog)
{
    // selectedNameFilter gives text, not a position, so the position comes from looking that text
    // up in the list.
    const qsizetype i = Dialog->nameFilters().indexOf(Dialog->selectedNameFilter());
    return i < 0 ? 1 : int(i) + 1;
}

void SetFilterIndex(QFileDialog* Dialog, int Index)
{
    const QStringList filters = Dialog->nameFilters();
    if (filters.isEmpty())
        return;
    if (Index < 1 || Index > filters.size())
        Index = 1;
    Dialog->selectNameFilter(filters[Index - 1]);
}

void ClearFileDialogName(QFileDialog* Dialog)
{
    // selectFile ignores an empty name; the name box keeps what it had.
    if (auto* name = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->clear();
}
