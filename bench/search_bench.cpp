// The search window against find(1) on one generated tree, and a results list
// of 100,000 rows scrolled and selected.
//
//   search_bench [TREE_FOLDER]     (default: $TMPDIR/meshwright_search_tree)
//
// The tree (200,000 files in 20,000 folders, 20,000 of them .stl) is made on
// the first run and reused. Both searches run warm, three times each; the best
// run counts.
#include "platform/ScriptedSeams.h"
#include "search/FoundFilesModel.h"
#include "search/SearchFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// 100 top folders, each holding 199 subfolders, make 100 × (1 + 199) = 20,000 folders. With ten
// files in each, that is 200,000 files, of which 20,000 are STL.
constexpr int TopFolders = 100;
constexpr int SubFolders = 199;     // per top folder, plus the top folders: 20,000 folders
constexpr int FilesPerFolder = 10;  // one of them .stl (some .STL)

// Returns 0 when the tree was already complete, -1 on any failure, and otherwise the number of STL
// files made (20,000).
int MakeTree(const QString& root)
{
    const QString marker = root + QStringLiteral("/.complete");
    // The marker is written last, so a run stopped partway leaves no marker; the next run
    // rebuilds, and O_TRUNC rewrites the files already there.
    if (QFile::exists(marker))
        return 0;
    int stl = 0;
    for (int t = 0; t < TopFolders; ++t) {
        // s starts at -1, so the first pass makes the top folder itself and the next 199 make sub0
        // to sub198.
        for (int s = -1; s < SubFolders; ++s) {
            const QString folder = s < 0 ? QStringLiteral("%1/top%2").arg(root).arg(t)
                                         : QStringLiteral("%1/top%2/sub%3").arg(root).arg(t).arg(s);
            if (!QDir().mkpath(folder))
                return -1;
            for (int f = 0; f < FilesPerFolder; ++f) {
                QString name;
                if (f == 0) {
                    // File 0 of each folder is the STL one, numbered by a running count. Every
                    // seventh gets an uppercase extension (part0.STL, part7.STL), so only a
                    // case-insensitive match counts them all, as find's -iname does.
                    name = QStringLiteral("part%1.%2").arg(stl).arg(stl % 7 == 0 ? "STL" : "stl");
                    ++stl;
                } else {
                    // The other nine files alternate .txt (odd f) and .obj (even f), so none of
                    // them matches *.stl.
                    name = QStringLiteral("file%1.%2").arg(f).arg(f % 2 ? "txt" : "obj");
                }
                const QByteArray path = QFile::encodeName(folder + u'/' + name);
                const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0)
                    return -1;
                // Only STL files get the five bytes "solid"; every other file is left empty.
                if (f == 0 && ::write(fd, "solid", 5) != 5) {
                    ::close(fd);
                    return -1;
                }
                ::close(fd);
            }
        }
    }
    QFile done(marker);
    return done.open(QIODevice::WriteOnly) ? stl : -1;
}

// Seconds find needs to list the tree's STL files; lines counted into *found.
double TimeFind(const QString& root, long* found)
{
    const std::string command = "find '" + root.toStdString() + "' -iname '*.stl'";
    QElapsedTimer timer;
    timer.start();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    long lines = 0;
    char buffer[1 << 16];
    size_t n;
    // Reads find's output in 64 KiB chunks and counts newlines; each listed path ends in one, so
    // the line count is the number of files found.
    while ((n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        lines += std::count(buffer, buffer + n, '\n');
    ::pclose(pipe);
    *found = lines;
    // The time covers starting the shell and find and reading all of the output.
    return timer.nsecsElapsed() / 1e9;
}

double TimeWindowSearch(TSearchForm& form, const QString& root, int* rows)
{
    form.cmbDirectory->setEditText(root);
    QElapsedTimer timer;
    timer.start();
    form.btnSearch->click();  // returns once the search has ended and the list is filled
    // Only the click is timed; the events it leaves behind are handled afterwards, before the row
    // count is read.
    const double seconds = timer.nsecsElapsed() / 1e9;
    QApplication::processEvents();
    *rows = form.Results()->rowCount();
    return seconds;
}

// The component alone, counting its finds; with or without the event processing at every folder.
double TimeComponent(const QString& root, bool processEvents, int* found)
{
    TFileSearch search;
    search.FileMasks = QStringLiteral("*.stl");
    search.Dirs = root;
    // With no ProcessMessages hook, the search runs without handling events at each folder; this
    // is the "component alone" figure.
    if (!processEvents)
        search.ProcessMessages = nullptr;
    int count = 0;
    // Counts each find through the callback; the found data is not kept.
    search.OnFound = [&](TFileSearch&, const TFoundFileData&) { ++count; };
    QElapsedTimer timer;
    timer.start();
    search.Execute();
    *found = count;
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    // Defaults to the offscreen platform so the benchmark runs without a display, unless the
    // caller has already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Line buffering makes each result line appear as soon as it is printed, even when stdout is a
    // pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString root
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + QStringLiteral("/meshwright_search_tree");

    QElapsedTimer made;
    made.start();
    const int created = MakeTree(root);
    if (created < 0) {
        std::fprintf(stderr, "cannot make the tree in %s\n", qPrintable(root));
        return 1;
    }
    // A reused tree returns 0, so the build time is printed only on the run that made the tree.
    if (created > 0)
        std::printf("tree made in %.1f s (%d STL files)\n", made.nsecsElapsed() / 1e9, created);

    TScriptedMessages messages;  // the completion box answers itself
    TSearchForm form;
    // Multiple selection lets the Select All click below select all 100,000 rows.
    form.SetMultiSelect(true);
    form.show();
    QApplication::processEvents();

    long findCount = 0;
    int rows = 0;
    TimeFind(root, &findCount);  // warms the cache for both
    // 1e9 seconds is larger than any real run, so the first run always replaces it.
    double bestFind = 1e9;
    double bestWindow = 1e9;
    double bestBare = 1e9;
    double bestEvents = 1e9;
    int bare = 0;
    // Three rounds; each of the four measurements keeps its fastest run.
    for (int run = 0; run < 3; ++run) {
        bestFind = std::min(bestFind, TimeFind(root, &findCount));
        bestWindow = std::min(bestWindow, TimeWindowSearch(form, root, &rows));
        bestBare = std::min(bestBare, TimeComponent(root, false, &bare));
        bestEvents = std::min(bestEvents, TimeComponent(root, true, &bare));
    }
    std::printf("component alone:          %8.3f s\n", bestBare);
    std::printf("component + events:       %8.3f s\n", bestEvents);
    std::printf("find -iname '*.stl':      %8.3f s  %ld files\n", bestFind, findCount);
    std::printf("search window, list full: %8.3f s  %d rows\n", bestWindow, rows);
    std::printf("ratio window / find:      %8.2f  (target at most 1.50)\n", bestWindow / bestFind);
    int status = 0;
    // The window must list exactly the files find found; a mismatch sets exit status 1, while all
    // timings are still printed.
    if (rows != findCount) {
        std::printf("MISMATCH: the window listed %d rows, find %ld\n", rows, findCount);
        status = 1;
    }

    // A list of 100,000 rows: fill, scroll page by page, select all, read the selection.
    TFoundFilesModel* model = form.Results();
    // Cleared first, so the list holds only the 100,000 rows added below.
    model->Clear();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 100000; ++i) {
        TFoundFileData d;
        // Ten rows per folder: i = 12345 gives folder1234 and part12345.stl, of size 12345 × 50 +
        // 84 = 617,334 bytes.
        d.Directory = QStringLiteral("/data/models/folder%1").arg(i / 10);
        d.FileName = QStringLiteral("part%1.stl").arg(i);
        d.FileSize = i * 50 + 84;
        d.CreateDate = d.LastAccess = d.LastModified = 46000.5 + i / 1000.0;
        model->Add(d);
    }
    model->Flush();
    QApplication::processEvents();
    // The fill time covers every Add, the Flush and the events they leave behind.
    const double fill = timer.nsecsElapsed() / 1e6;

    QScrollBar* bar = form.fl->verticalScrollBar();
    const int pages = 200;
    double worstPage = 0;
    timer.start();
    for (int p = 0; p <= pages; ++p) {
        QElapsedTimer one;
        one.start();
        // p runs from 0 to 200, so the 201 positions go from the top to maximum × 200 / 200, the
        // bottom. The product is computed in long long so it stays exact beyond int range.
        bar->setValue(bar->maximum() * static_cast<long long>(p) / pages);
        // repaint() paints immediately instead of scheduling, so each page's time includes its
        // drawing.
        form.fl->viewport()->repaint();
        worstPage = std::max(worstPage, one.nsecsElapsed() / 1e6);
    }
    const double scroll = timer.nsecsElapsed() / 1e6;

    timer.start();
    form.btnSelectAll->click();
    form.fl->viewport()->repaint();
    const double selectAll = timer.nsecsElapsed() / 1e6;
    timer.start();
    // Reading the selected paths is timed apart from selecting them.
    const QStringList selected = form.SelectedFiles();
    const double readSelection = timer.nsecsElapsed() / 1e6;
    timer.start();
    // Row 99999 is the last of the 100,000, so this measures jumping from the top to the end of
    // the list.
    form.fl->setCurrentIndex(model->index(99999, 0));
    form.fl->scrollTo(model->index(99999, 0));
    form.fl->viewport()->repaint();
    const double clickLast = timer.nsecsElapsed() / 1e6;

    std::printf(
        "100,000 rows: fill %.1f ms; %d page scrolls with repaint %.1f ms (worst %.2f ms); "
        "select all %.1f ms; selected paths in row order %.1f ms (%lld); select the last row %.2f ms\n",
        fill, pages + 1, scroll, worstPage, selectAll, readSelection, static_cast<long long>(selected.size()),
        clickLast);
    // Only a row-count mismatch fails the run; the list timings never change the status.
    return status;
}
