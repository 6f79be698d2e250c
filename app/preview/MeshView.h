// The 3D view of a mesh: shaded facets lit from the eye, and the open edges
// as lines on top. Drawing uses vertex and index buffers only; the CPU copies
// are dropped once they are on the graphics side. A large mesh may come with
// a coarse stand-in, drawn while the view moves and on the first frame; the
// full mesh follows as soon as the view stands still.
#pragma once

#include "preview/OpenEdges.h"

#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>
#include <QTimer>
#include <QVector2D>
#include <QVector3D>

#include <array>
#include <memory>
#include <vector>

// True when this display can give the view an OpenGL 3.3 context; asked once.
// Platforms without windows of their own (offscreen, minimal) never can.
bool MeshViewOpenGLAvailable();

class TMeshView : public QOpenGLWidget, protected QOpenGLExtraFunctions {
    Q_OBJECT
public:
    explicit TMeshView(QWidget* parent = nullptr);
    ~TMeshView() override;

    // Takes the mesh (and its stand-in, which may be null) for drawing and fits
    // the box Min..Max; the view lets go of both after uploading them.
    void SetMesh(std::shared_ptr<const TIndexedMesh> mesh, std::shared_ptr<const TIndexedMesh> coarse,
                 const std::array<float, 3>& Min, const std::array<float, 3>& Max);
    // Two corners (6 floats) per open edge.
    void SetOpenEdges(std::vector<float> lines);

    bool ShowOpenEdges() const { return FShowOpenEdges; }
    void SetShowOpenEdges(bool show);

    // Whole mesh in sight, keeping the direction it is seen from.
    void FitToView();
    // Turns the mesh by degrees around the vertical axis and the screen's
    // horizontal one; moves it by pixels; zooms by wheel steps (positive: nearer).
    void Orbit(float yawDegrees, float pitchDegrees);
    void Pan(float dxPixels, float dyPixels);
    void Zoom(float steps);

    // Set when the context could not be made or the shaders not built.
    bool Failed() const { return FFailed; }
    // True once a mesh is on the graphics side.
    bool HasMesh() const { return FFull.Count > 0; }
    // Whether the last frame drew the full mesh rather than its stand-in.
    bool LastFrameDetailed() const { return FLastFrameDetailed; }

signals:
    void OpenGLFailed();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TGpuMesh {
        QOpenGLVertexArrayObject Vao;
        QOpenGLBuffer Vertices{QOpenGLBuffer::VertexBuffer};
        QOpenGLBuffer Indices{QOpenGLBuffer::IndexBuffer};
        qint64 Count = 0;  // indices
    };

    void Fail();
    bool CreateMesh(TGpuMesh& gpu);
    void Upload(TGpuMesh& gpu, const TIndexedMesh& mesh);
    void Moved();
    void UploadPending();
    void ReleaseGL();
    QMatrix4x4 ModelView() const;
    QMatrix4x4 Projection() const;
    float UnitsPerPixel() const;

    std::shared_ptr<const TIndexedMesh> FPendingMesh;
    std::shared_ptr<const TIndexedMesh> FPendingCoarse;
    std::vector<float> FPendingLines;
    bool FLinesPending = false;

    QOpenGLShaderProgram* FMeshProgram = nullptr;
    QOpenGLShaderProgram* FLineProgram = nullptr;
    TGpuMesh FFull;
    TGpuMesh FCoarse;
    QOpenGLVertexArrayObject FLineVao;
    QOpenGLBuffer FLineBuffer{QOpenGLBuffer::VertexBuffer};
    qint64 FLineVertices = 0;
    // Runs out when the view has stood still long enough for the full mesh.
    QTimer FSettle;
    bool FMoving = true;
    bool FLastFrameDetailed = false;
    bool FReady = false;
    bool FFailed = false;
    bool FShowOpenEdges = true;
    // Fitting follows the window's size until the user moves the view.
    bool FAutoFit = true;

    QVector3D FCenter;
    float FRadius = 1;
    float FYaw = -30;
    float FPitch = 25;
    float FDistance = 4;
    QVector2D FPanOffset;
    QPoint FLastMouse;
};
