// Filling the batch list the way the file search does, one AddFileToList per
// found file, and the duplicate test at that size. Usage:
//   batch_list_bench [ROWS]      (default 100000)
// Prints the time to add ROWS distinct files, the time of 1000 further adds
// that are all duplicates in another letter case, and, for comparison, what
// a walk over every row with a case-insensitive locale comparison costs for
// 100 of them.
#include "mainwindow/MainFrm.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QPushButton>
#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    constexpr int duplicates = 1000;

    int boxes = 0;
    TbsSkinMessage::SetAnswerer([&](const TMessageRequest&) {
        ++boxes;
        return int(mrOk);
    });
    TMainForm form(TMainFormStartup{QCoreApplication::applicationDirPath() + QStringLiteral("/tarq"), {}});
    form.FormCreate();
    form.show();
    form.MainTabChange(form.btnBatchRepairTab);
    QApplication::processEvents();

    QStringList paths;
    paths.reserve(rows);
    for (int i = 0; i < rows; ++i)
        paths << QStringLiteral("/data/models/folder%1/Part_%2.stl").arg(i / 10).arg(i);

    QElapsedTimer timer;
    timer.start();
    for (const QString& path : paths)
        form.AddFileToList(path);
    QApplication::processEvents();
    const double addMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    for (int i = 0; i < duplicates; ++i)
        form.AddFileToList(paths[(i * 7919) % rows].toUpper());
    const double duplicateMs = timer.nsecsElapsed() / 1e6;

    // The walk the list would need without its keys: every row compared.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    timer.restart();
    int found = 0;
    constexpr int walks = 100;
    for (int i = 0; i < walks; ++i) {
        const QString probe = paths[(i * 7919) % rows].toUpper();
        for (int row = 0; row < form.FileList->topLevelItemCount(); ++row)
            if (collator.compare(form.FileList->topLevelItem(row)->text(0), probe) == 0) {
                ++found;
                break;
            }
    }
    const double walkMs = timer.nsecsElapsed() / 1e6;

    std::printf("rows in list:                        %d\n", form.FileList->topLevelItemCount());
    std::printf("add %d distinct files:           %.0f ms (%.2f us per add)\n", rows, addMs, addMs * 1000 / rows);
    std::printf("add %d duplicates (keys):         %.1f ms, %d boxes\n", duplicates, duplicateMs, boxes);
    std::printf("%d of them by walking every row:   %.0f ms (%.1f ms per add, %d found)\n", walks, walkMs,
                walkMs / walks, found);
    const bool ok = form.FileList->topLevelItemCount() == rows && boxes == duplicates && found == walks;
    TbsSkinMessage::SetAnswerer({});
    return ok ? 0 : 1;
}
