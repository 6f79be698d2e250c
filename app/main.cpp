// tarq: the desktop program that repairs damaged STL files.
#include "mainwindow/Artwork.h"
#include "mainwindow/MainFrm.h"
#include "platform/CommandLineInfo.h"
#include "search/SearchFrm.h"

#include <QApplication>
#include <QStyleFactory>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (const auto status = AnswerInformationOption(argc, argv, stdout))
        return *status;
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Lets the desktop match the window to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARQ_DESKTOP_ID));
    QApplication::setWindowIcon(PaintProgramIcon(256));

    try {
        TMainForm form;
        form.FormCreate();
        if (ApplicationTerminated())
            return 0;
        // Created after the main window and kept for the whole run.
        TSearchForm searchForm;
        form.show();
        const int result = QApplication::exec();
        form.FormDestroy();
        return result;
    } catch (const std::exception& e) {
        // The last resort: said in words, never an abort.
        std::fprintf(stderr, "tarq: %s\n", e.what());
        TbsSkinMessage().MessageDlg(QString::fromUtf8(e.what()), TMsgDlgType::mtError, mbOKOnly());
        return 1;
    }
}
