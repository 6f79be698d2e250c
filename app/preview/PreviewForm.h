// The preview window of a binary STL file: the mesh in 3D with its open edges,
// the facet count, the size of its box and the number of open edges. Where
// no picture can be drawn, a message takes the picture's place.
#pragma once

#include "preview/OpenEdges.h"
#include "preview/StlMesh.h"

#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class TMeshView;

class TPreviewForm : public QWidget {
    Q_OBJECT
public:
    // Starts reading FileName at once; the window shows what it has as it comes.
    explicit TPreviewForm(const QString& FileName, QWidget* parent = nullptr);
    ~TPreviewForm() override;

    const QString& FileName() const { return FFileName; }

    // Null where this display has no OpenGL.
    TMeshView* View() const { return FView; }
    QLabel* labMessage;
    QLabel* labFacets;
    QLabel* labSize;
    QLabel* labOpenEdges;
    QCheckBox* chkOpenEdges;
    QPushButton* btnFit;
    QPushButton* btnClose;

    // Reading and counting are over (with or without success).
    bool Finished() const { return FFinished; }
    TStlLoadError LoadError() const { return FError; }
    uint64_t FacetCount() const { return FFacetCount; }
    // Set once counted.
    bool OpenEdgesCounted() const { return FEdgesCounted; }
    uint64_t OpenEdgeCount() const { return FOpenEdges; }

signals:
    void Loaded();   // the mesh is read (or the reading failed)
    void Counted();  // the open edges are counted (or cannot be)

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void StartLoading();
    struct TLoaded {
        TStlLoadError Error = TStlLoadError::None;
        uint64_t FacetCount = 0;
        std::array<float, 3> Min{}, Max{};
        std::shared_ptr<const TIndexedMesh> Mesh;
        std::shared_ptr<const TIndexedMesh> Coarse;
    };
    void MeshLoaded(TLoaded loaded);
    void EdgesCounted(TOpenEdgeCensus census);
    void ShowMessage(const QString& text);
    void ApplyTexts();

    QString FFileName;
    TMeshView* FView = nullptr;
    QStackedWidget* FPicture;
    std::thread FWorker;
    std::atomic<bool> FCancel{false};
    TStlLoadError FError = TStlLoadError::None;
    uint64_t FFacetCount = 0;
    uint64_t FOpenEdges = 0;
    bool FEdgesCounted = false;
    bool FFinished = false;
};

// Shows the preview of FileName: raises the window already showing that file,
// or opens a new one, owned by Owner's window (or, for a dialog, the window
// under it). Opened over a modal window, the preview is modal too, so that it
// can be used.
TPreviewForm* ShowMeshPreview(QWidget* Owner, const QString& FileName);
