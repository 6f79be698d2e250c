// The preview's picture, drawn by a real OpenGL context on a virtual display
// and read back: the mesh fills the middle, hole borders show in their colour.
#include "../preview/preview_fixtures.h"
#include "../preview/preview_wait.h"

#include "localization/PreviewStrings.h"
#include "platform/Format.h"
#include "preview/MeshView.h"
#include "preview/PreviewForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <string>
#include <vector>

using namespace previewfixture;

namespace {

// Mesa unloads its driver when the display closes at exit. LeakSanitizer then
// sees the blocks the driver's globals held as lost and cannot even name the
// module that took them; pinned, the driver's globals stay roots of the scan.
void KeepOpenGLDriverLoaded()
{
    // Collects the names of the loaded modules whose path contains "/dri/"; a module without a
    // name is checked as an empty string.
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("/dri/") != std::string::npos)
                static_cast<std::vector<std::string>*>(out)->push_back(name);
            // Returning 0 keeps the iteration going over every loaded module.
            return 0;
        },
        &drivers);
    // RTLD_NOLOAD loads nothing new, it only finds a module already in memory; RTLD_NODELETE then
    // keeps that module from being unloaded when its last reference goes away.
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

// Strongly red with little green or blue, which is how these tests recognise the hole-border
// colour in a read-back picture.
bool IsBorderColour(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 110 && qBlue(p) < 90;
}

// Counts the border-coloured pixels over the whole image.
int BorderPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += IsBorderColour(image.pixel(x, y));
    return n;
}

// Within 3 on each channel of the colour the empty part of the picture is expected to show,
// leaving room for small rendering differences.
bool IsBackground(QRgb p)
{
    return std::abs(qRed(p) - 41) <= 3 && std::abs(qGreen(p) - 43) <= 3 && std::abs(qBlue(p) - 48) <= 3;
}

// A box with a hole of two facets in its top, near one corner, away from the
// middle of the picture.
TFacets BoxWithHoleOnTop()
{
    // With 4 x 4 cells per face, each cell on the 10 by 8 top is 2.5 by 2, so the test below
    // matches exactly the one cell at the origin corner, two facets; removing them leaves a square
    // hole with 4 open edges.
    TFacets box = Box({0, 0, 0}, {10, 8, 6}, 4);
    TFacets kept;
    for (const TFacet& f : box) {
        // A top facet has all three corners at z 6.
        const bool top = f[0][2] == 6 && f[1][2] == 6 && f[2][2] == 6;
        const bool corner
            = f[0][0] <= 2.5f && f[1][0] <= 2.5f && f[2][0] <= 2.5f && f[0][1] <= 2 && f[1][1] <= 2 && f[2][1] <= 2;
        if (!(top && corner))
            kept.push_back(f);
    }
    return kept;
}

class PreviewRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fails instead of skipping, so a run without a usable display is never counted as a pass.
        if (!MeshViewOpenGLAvailable())
            GTEST_FAIL() << "no OpenGL 3.3 on this display (platform " << QApplication::platformName().toStdString()
                         << "); these tests run under xvfb-run";
        // Runs for each test, after OpenGL has been found to work.
        KeepOpenGLDriverLoaded();
    }

    // Deletes every preview window still open when a test ends, as in the offscreen tests.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TPreviewForm*>(w))
                delete w;
    }

    // Every test writes to mesh.stl in its own folder, then waits first for the read and then for
    // the view's OpenGL context to be valid, since the picture cannot be grabbed before that.
    TPreviewForm* Open(const TFacets& facets)
    {
        const QString path = FDir.filePath(QStringLiteral("mesh.stl"));
        EXPECT_TRUE(WriteFile(path, StlBytes(facets)));
        TPreviewForm* form = ShowMeshPreview(nullptr, path);
        EXPECT_TRUE(WaitUntil([&] { return form->Finished(); }));
        EXPECT_TRUE(WaitUntil([&] { return form->View() && form->View()->isValid(); }));
        return form;
    }

    QTemporaryDir FDir;
};

TEST_F(PreviewRenderTest, MeshCoversTheMiddleAndTheHoleBorderShowsItsColour)
{
    TPreviewForm* form = Open(BoxWithHoleOnTop());
    ASSERT_TRUE(form->View());
    // The two-facet hole gives 4 open edges, and the label text is the pattern formatted with the
    // count as a double.
    EXPECT_EQ(form->OpenEdgeCount(), 4u);
    EXPECT_EQ(form->labOpenEdges->text(), Format(SPreviewOpenEdges, 4.0));

    const QImage image = form->View()->grabFramebuffer();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(form->View()->HasMesh());
    // The hole lies near a corner of the top, away from the centre, so the middle pixel must be
    // mesh: neither background nor border colour.
    const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
    EXPECT_FALSE(IsBackground(middle)) << std::hex << middle;
    EXPECT_FALSE(IsBorderColour(middle)) << std::hex << middle;
    // The mesh is fitted with a margin, so a pixel near the corner of the picture stays
    // background.
    EXPECT_TRUE(IsBackground(image.pixel(2, 2))) << std::hex << image.pixel(2, 2);
    // More than 20 border-coloured pixels is taken to mean the hole border is drawn.
    EXPECT_GT(BorderPixels(image), 20);

    // Switched off, the border is gone from the picture.
    form->chkOpenEdges->setChecked(false);
    // Unchecking the box turns the view's open-edge flag off, and the next grab holds no border
    // pixels at all.
    EXPECT_FALSE(form->View()->ShowOpenEdges());
    EXPECT_EQ(BorderPixels(form->View()->grabFramebuffer()), 0);
}

TEST_F(PreviewRenderTest, ClosedMeshShowsNoBorder)
{
    // A closed box with 3 x 3 cells per face has no open edges, so nothing in the picture may have
    // the border colour.
    TPreviewForm* form = Open(Box({-5, -5, 0}, {5, 5, 30}, 3));
    EXPECT_EQ(form->OpenEdgeCount(), 0u);
    const QImage image = form->View()->grabFramebuffer();
    EXPECT_FALSE(IsBackground(image.pixel(image.width() / 2, image.height() / 2)));
    EXPECT_EQ(BorderPixels(image), 0);
}

TEST_F(PreviewRenderTest, MouseAndKeysMoveTheViewAndFitBringsItBack)
{
    TPreviewForm* form = Open(BoxWithHoleOnTop());
    TMeshView* view = form->View();
    // The fitted picture is the reference; each later step must return to exactly these pixels.
    const QImage fitted = view->grabFramebuffer();

    // Builds a mouse event with the local and the matching global position and sends it straight
    // to the view.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    auto key = [&](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(view, &event);
    };

    // Left drag turns.
    const QPoint c = view->rect().center();
    // Press, move 60 pixels right with the left button held, then release: a turn of the view.
    send(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, c + QPoint(60, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, c + QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
    const QImage turned = view->grabFramebuffer();
    EXPECT_NE(turned, fitted);
    // Turning back by keys: 60 px is 30 degrees, three presses of Left.
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Left);
    // Exact equality means the three Left presses undo the 60-pixel drag exactly, 10 degrees each.
    EXPECT_EQ(view->grabFramebuffer(), fitted);

    // Right drag moves, the wheel zooms; Fit puts the whole mesh back in sight.
    send(QEvent::MouseButtonPress, c, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, c + QPoint(40, 25), Qt::NoButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, c + QPoint(40, 25), Qt::RightButton, Qt::NoButton);
    const QImage moved = view->grabFramebuffer();
    EXPECT_NE(moved, fitted);
    // The angle delta is in eighths of a degree, where 120 is one usual wheel step, so 240 zooms
    // by two steps.
    QWheelEvent wheel(QPointF(c), view->mapToGlobal(QPointF(c)), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_NE(view->grabFramebuffer(), moved);
    // Fit brings back exactly the fitted picture after both the move and the zoom.
    form->btnFit->click();
    EXPECT_EQ(view->grabFramebuffer(), fitted);

    // Keys alone do the same.
    key(Qt::Key_Plus);
    // Plus zooms and Shift+Right moves the view off the fitted picture; F then restores it
    // exactly.
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NE(view->grabFramebuffer(), fitted);
    key(Qt::Key_F);
    EXPECT_EQ(view->grabFramebuffer(), fitted);
}

TEST_F(PreviewRenderTest, ZeroFacetsAndUnreadableFilesGiveAMessage)
{
    const QString zero = FDir.filePath(QStringLiteral("zero.stl"));
    ASSERT_TRUE(WriteFile(zero, StlBytes({})));
    const QString missing = FDir.filePath(QStringLiteral("missing.stl"));
    // Each pair holds a path and the message pattern its file must produce.
    for (const auto& [path, pattern] : {std::pair{zero, &SPreviewNoFacets}, std::pair{missing, &SPreviewReadError}}) {
        TPreviewForm* form = ShowMeshPreview(nullptr, path);
        ASSERT_TRUE(WaitUntil([&] { return form->Finished(); }));
        // Handles the events still pending after Finished, so the label and view visibility are up
        // to date when checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->labMessage->isVisible());
        // With OpenGL the view exists but is hidden while there is nothing to show.
        EXPECT_FALSE(form->View()->isVisible());
        EXPECT_EQ(form->labMessage->text(), Format(*pattern, path));
        form->close();
    }
}

}  // namespace
