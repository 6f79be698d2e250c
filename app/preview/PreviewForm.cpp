#include "preview/PreviewForm.h"

#include "localization/PreviewStrings.h"
#include "localization/TarqStrings.h"
#include "platform/Format.h"
#include "preview/MeshLod.h"
#include "preview/MeshView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Above this many facets the view moves a coarse stand-in; below, the
// software renderer keeps up with the mesh itself.
constexpr uint64_t CoarseAbove = 250000;
constexpr int CoarseCells = 160;

QString SizeText(float value)
{
    // Six significant digits in the user's formatting locale.
    return UserFormatLocale().toString(double(value), 'g', 6);
}

QString SameFileKey(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that no longer exists; the cleaned absolute path then
    // still lets two spellings of one path match.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

TPreviewForm::TPreviewForm(const QString& FileName, QWidget* parent) : QWidget(parent, Qt::Window), FFileName(FileName)
{
    setObjectName(QStringLiteral("PreviewForm"));
    // Closing deletes the window, which runs the destructor that stops and joins the worker.
    setAttribute(Qt::WA_DeleteOnClose);

    FPicture = new QStackedWidget(this);
    labMessage = new QLabel(FPicture);
    labMessage->setObjectName(QStringLiteral("labMessage"));
    labMessage->setTextFormat(Qt::PlainText);
    labMessage->setWordWrap(true);
    labMessage->setAlignment(Qt::AlignCenter);
    labMessage->setMargin(24);
    FPicture->addWidget(labMessage);
    // The view exists only on displays with OpenGL; the OpenGLFailed connection handles a context
    // that still fails later.
    if (MeshViewOpenGLAvailable()) {
        FView = new TMeshView(FPicture);
        FView->setObjectName(QStringLiteral("MeshView"));
        FPicture->addWidget(FView);
        FPicture->setCurrentWidget(FView);
        connect(FView, &TMeshView::OpenGLFailed, this, [this] { ShowMessage(SPreviewNoOpenGL); });
    } else {
        ShowMessage(SPreviewNoOpenGL);
    }

    labFacets = new QLabel(this);
    labFacets->setObjectName(QStringLiteral("labFacets"));
    labSize = new QLabel(this);
    labSize->setObjectName(QStringLiteral("labSize"));
    labOpenEdges = new QLabel(this);
    labOpenEdges->setObjectName(QStringLiteral("labOpenEdges"));
    for (QLabel* label : {labFacets, labSize, labOpenEdges})
        label->setTextFormat(Qt::PlainText);

    chkOpenEdges = new QCheckBox(this);
    chkOpenEdges->setObjectName(QStringLiteral("chkOpenEdges"));
    // Starts checked, matching the view's own FShowOpenEdges default.
    chkOpenEdges->setChecked(true);
    connect(chkOpenEdges, &QCheckBox::toggled, this, [this](bool on) {
        if (FView)
            FView->SetShowOpenEdges(on);
    });
    btnFit = new QPushButton(this);
    btnFit->setObjectName(QStringLiteral("btnFit"));
    btnFit->setAutoDefault(false);
    connect(btnFit, &QPushButton::clicked, this, [this] {
        if (FView) {
            FView->FitToView();
            // Returns the keyboard to the view after the button took focus, so view keys work at
            // once.
            FView->setFocus(Qt::OtherFocusReason);
        }
    });
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    auto* counts = new QHBoxLayout;
    counts->addWidget(labFacets);
    counts->addSpacing(16);
    counts->addWidget(labSize);
    counts->addSpacing(16);
    counts->addWidget(labOpenEdges);
    counts->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkOpenEdges);
    buttons->addStretch(1);
    buttons->addWidget(btnFit);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FPicture, 1);
    layout->addLayout(counts);
    layout->addLayout(buttons);

    if (FView)
        setTabOrder(FView, chkOpenEdges);
    setTabOrder(chkOpenEdges, btnFit);
    setTabOrder(btnFit, btnClose);

    ApplyTexts();
    resize(860, 640);
    // Called last, once every widget that MeshLoaded and EdgesCounted touch exists.
    StartLoading();
}

TPreviewForm::~TPreviewForm()
{
    // The worker polls FCancel while reading, welding and counting, so the join returns soon;
    // queued calls aimed at this object are dropped by Qt when it is destroyed.
    FCancel = true;
    if (FWorker.joinable())
        FWorker.join();
}

void TPreviewForm::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Escape closes the window; every other key goes to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TPreviewForm::ApplyTexts()
{
    setWindowTitle(Format(SPreviewTitle, QFileInfo(FFileName).fileName()));
    chkOpenEdges->setText(SPreviewShowOpenEdges);
    btnFit->setText(SPreviewFitCaption);
    btnClose->setText(SCloseCaption);
    if (FView) {
        FView->setAccessibleName(SPreviewViewName);
        FView->setAccessibleDescription(SPreviewViewHint);
        FView->setToolTip(SPreviewViewHint);
    }
    // Stays until MeshLoaded replaces it with the facet count or clears it on an error.
    labFacets->setText(Format(SPreviewLoading, FFileName));
}

void TPreviewForm::ShowMessage(const QString& text)
{
    labMessage->setText(text);
    FPicture->setCurrentWidget(labMessage);
}

void TPreviewForm::StartLoading()
{
    // The file name is captured by value, so the worker never reads FFileName across threads.
    FWorker = std::thread([this, fileName = FFileName] {
        TLoaded loaded;
        auto post = [this](TLoaded l) {
            QMetaObject::invokeMethod(
                this, [this, l] { MeshLoaded(l); }, Qt::QueuedConnection);
        };
        TStlMesh read = LoadBinaryStl(fileName, &FCancel);
        loaded.Error = read.Error;
        // A cancelled read posts nothing, because the form is going away.
        if (read.Error == TStlLoadError::Cancelled)
            return;
        if (read.Error != TStlLoadError::None) {
            post(loaded);
            return;
        }
        loaded.FacetCount = read.FacetCount;
        loaded.Min = read.Min;
        loaded.Max = read.Max;
        // Shared between the view and the census below; each side drops its share once it is done
        // with the mesh.
        auto mesh = std::make_shared<const TIndexedMesh>(std::move(read.Mesh));
        std::shared_ptr<const TIndexedMesh> coarse;
        if (loaded.FacetCount > CoarseAbove)
            coarse = std::make_shared<const TIndexedMesh>(CoarseMesh(*mesh, loaded.Min, loaded.Max, CoarseCells));
        loaded.Mesh = mesh;
        loaded.Coarse = coarse;
        post(std::move(loaded));
        if (FCancel)
            return;
        // Held in a shared_ptr so the queued functor carries the lines without copying them, and
        // EdgesCounted moves them out.
        auto census = std::make_shared<TOpenEdgeCensus>(CountOpenEdges(*mesh, &FCancel));
        // Drops the worker's share so the mesh can be freed once the view has also let it go.
        mesh.reset();
        // A cancelled count posts nothing, so Counted is never emitted in that case.
        if (census->Cancelled)
            return;
        QMetaObject::invokeMethod(
            this, [this, census] { EdgesCounted(std::move(*census)); }, Qt::QueuedConnection);
    });
}

void TPreviewForm::MeshLoaded(TLoaded loaded)
{
    FError = loaded.Error;
    // The worker posts nothing after an error, so both signals are emitted here and FFinished is
    // set because no count will follow.
    if (FError != TStlLoadError::None) {
        switch (FError) {
        case TStlLoadError::NotBinaryStl: ShowMessage(Format(SPreviewNotBinary, FFileName)); break;
        case TStlLoadError::NoFacets: ShowMessage(Format(SPreviewNoFacets, FFileName)); break;
        default: ShowMessage(Format(SPreviewReadError, FFileName)); break;
        }
        labFacets->clear();
        labSize->clear();
        labOpenEdges->clear();
        chkOpenEdges->setEnabled(false);
        btnFit->setEnabled(false);
        btnClose->setFocus(Qt::OtherFocusReason);
        FFinished = true;
        emit Loaded();
        emit Counted();
        return;
    }
    FFacetCount = loaded.FacetCount;
    labFacets->setText(Format(SPreviewFacetCount, double(loaded.FacetCount)));
    labSize->setText(Format(SPreviewSize, SizeText(loaded.Max[0] - loaded.Min[0]),
                            SizeText(loaded.Max[1] - loaded.Min[1]), SizeText(loaded.Max[2] - loaded.Min[2])));
    labOpenEdges->setText(SPreviewCountingOpenEdges);
    if (FView)
        FView->SetMesh(std::move(loaded.Mesh), std::move(loaded.Coarse), loaded.Min, loaded.Max);
    emit Loaded();
}

void TPreviewForm::EdgesCounted(TOpenEdgeCensus census)
{
    // The count comes after the mesh, so both parts are done here.
    FFinished = true;
    FEdgesCounted = true;
    FOpenEdges = census.OpenEdges;
    labOpenEdges->setText(Format(SPreviewOpenEdges, double(census.OpenEdges)));
    if (FView)
        FView->SetOpenEdges(std::move(census.Lines));
    emit Counted();
}

TPreviewForm* ShowMeshPreview(QWidget* Owner, const QString& FileName)
{
    const QString key = SameFileKey(FileName);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<TPreviewForm*>(window);
        // Hidden windows are not reused, so only a visible window for the same file is raised.
        if (form && form->isVisible() && SameFileKey(form->FileName()) == key) {
            form->raise();
            form->activateWindow();
            return form;
        }
    }
    // Not a child of a passing dialog (the success window), which would take
    // the preview with it when it goes: the window under it instead.
    QWidget* parent = Owner ? Owner->window() : nullptr;
    // Climbs out of dialogs: a success dialog over the main window gives the main window as
    // parent.
    while (qobject_cast<QDialog*>(parent) && parent->parentWidget())
        parent = parent->parentWidget()->window();
    auto* form = new TPreviewForm(FileName, parent);
    // Under an active modal window a normal window would get no input, so the preview becomes
    // modal too.
    if (QApplication::activeModalWidget())
        form->setWindowModality(Qt::ApplicationModal);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}
