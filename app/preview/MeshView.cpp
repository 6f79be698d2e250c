/*
 * Shows a mesh in an OpenGL 3.3 core widget with orbit, pan and zoom, and draws a coarse mesh
 * while the view moves. SetMesh and SetOpenEdges only keep the data as pending; paintGL uploads
 * it, because buffers can be filled only while the context is current. Each movement sets FMoving
 * and restarts a single-shot settle timer, and when the timer fires the next frame draws the full
 * mesh. If the context or the shaders fail, Fail drops pending data and emits OpenGLFailed once,
 * and later meshes are not kept.
 */
#include "preview/MeshView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Shared by FitToView, UnitsPerPixel and Projection, so framing, panning and drawing agree.
constexpr float FieldOfView = 30.0f;  // vertical, degrees
constexpr float DegreesPerPixel = 0.5f;
constexpr float KeyTurn = 10.0f;
constexpr float KeyPanPixels = 30.0f;
// Time after the last movement before full detail is drawn again.
constexpr int SettleMs = 200;

const char* const VertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 modelView;
uniform mat4 projection;
out vec3 viewPos;
void main()
{
    vec4 p = modelView * vec4(position, 1.0);
    viewPos = p.xyz;
    gl_Position = projection * p;
}
)";

// The facet's normal comes from the screen-space slope of its position, so no
// normals need to be stored; the light sits at the eye.
const char* const MeshFragmentShader = R"(#version 330 core
in vec3 viewPos;
uniform vec3 colour;
out vec4 fragColour;
void main()
{
    vec3 n = normalize(cross(dFdx(viewPos), dFdy(viewPos)));
    float lit = abs(dot(n, normalize(-viewPos)));
    vec3 c = gl_FrontFacing ? colour : colour * vec3(0.85, 0.75, 0.70);
    fragColour = vec4(c * (0.22 + 0.78 * lit), 1.0);
}
)";

// Open-edge lines are unlit, drawn in one flat colour.
const char* const LineFragmentShader = R"(#version 330 core
in vec3 viewPos;
uniform vec3 colour;
out vec4 fragColour;
void main()
{
    fragColour = vec4(colour, 1.0);
}
)";

const QVector3D MeshColour(0.72f, 0.76f, 0.82f);
const QVector3D OpenEdgeColour(1.0f, 0.15f, 0.05f);
const QVector3D Background(0.16f, 0.17f, 0.19f);

QSurfaceFormat ViewFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    // Not forward-compatible, so that open edges may be drawn wider than a pixel.
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    // The depth test in paintGL needs this buffer.
    format.setDepthBufferSize(24);
    return format;
}

bool ProbeOpenGL()
{
    const QString platform = QGuiApplication::platformName();
    // These platforms have no OpenGL windows; a GL widget cannot work there.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    // A throwaway context on an offscreen surface tests whether the format can really be made
    // current. The version is checked only after makeCurrent, since a lower one may be granted,
    // and OpenGL ES is refused because the shaders are desktop GLSL 330.
    QOpenGLContext context;
    context.setFormat(ViewFormat());
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    const QSurfaceFormat got = context.format();
    const bool ok = got.version() >= qMakePair(3, 3) && !context.isOpenGLES();
    context.doneCurrent();
    return ok;
}

}  // namespace

bool MeshViewOpenGLAvailable()
{
    // Probed once per process, on first call.
    static const bool available = ProbeOpenGL();
    return available;
}

TMeshView::TMeshView(QWidget* parent) : QOpenGLWidget(parent)
{
    setFormat(ViewFormat());
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
    // Single-shot, so it fires once after the last restart.
    FSettle.setSingleShot(true);
    FSettle.setInterval(SettleMs);
    connect(&FSettle, &QTimer::timeout, this, [this] {
        FMoving = false;
        update();
    });
}

TMeshView::~TMeshView()
{
    // context() is null when the widget was never initialised, and then there is nothing to
    // release.
    if (QOpenGLContext* ctx = context()) {
        // The base class destroys the context later, when this object is half gone.
        disconnect(ctx, nullptr, this, nullptr);
        // FReady is false after a failed start or after the aboutToBeDestroyed handler has
        // released everything, so nothing is released twice.
        if (FReady) {
            makeCurrent();
            ReleaseGL();
            doneCurrent();
        }
    }
}

void TMeshView::ReleaseGL()
{
    // Counts are reset along with the buffers, so no draw call can refer to released objects.
    for (TGpuMesh* gpu : {&FFull, &FCoarse}) {
        gpu->Vao.destroy();
        gpu->Vertices.destroy();
        gpu->Indices.destroy();
        gpu->Count = 0;
    }
    FLineVao.destroy();
    FLineBuffer.destroy();
    FLineVertices = 0;
    delete FMeshProgram;
    FMeshProgram = nullptr;
    delete FLineProgram;
    FLineProgram = nullptr;
    FReady = false;
}

void TMeshView::Fail()
{
    // The guard makes OpenGLFailed fire only once.
    if (FFailed)
        return;
    FFailed = true;
    FPendingMesh.reset();
    FPendingCoarse.reset();
    FPendingLines.clear();
    emit OpenGLFailed();
}

void TMeshView::SetMesh(std::shared_ptr<const TIndexedMesh> mesh, std::shared_ptr<const TIndexedMesh> coarse,
                        const std::array<float, 3>& Min, const std::array<float, 3>& Max)
{
    // A null mesh leaves both the picture and the camera as they were.
    if (!mesh)
        return;
    const QVector3D lo(Min[0], Min[1], Min[2]);
    const QVector3D hi(Max[0], Max[1], Max[2]);
    FCenter = (lo + hi) / 2;
    // The radius is half the box's diagonal; a box from 0 to 2 on each axis gives about 1.73. A
    // zero or NaN size becomes 1, so the distance and the clip planes stay positive.
    FRadius = (hi - lo).length() / 2;
    if (!(FRadius > 0) || !std::isfinite(FRadius))
        FRadius = 1;
    // After a failure the camera is still set, but the mesh is not kept.
    if (!FFailed) {
        FPendingMesh = std::move(mesh);
        FPendingCoarse = std::move(coarse);
    }
    // The first frame may be the stand-in; the full mesh comes right after.
    FMoving = true;
    // The settle timer is not started here; paintGL starts it after it draws a coarse frame.
    FitToView();
}

void TMeshView::SetOpenEdges(std::vector<float> lines)
{
    if (FFailed)
        return;
    FPendingLines = std::move(lines);
    FLinesPending = true;
    update();
}

void TMeshView::SetShowOpenEdges(bool show)
{
    FShowOpenEdges = show;
    update();
}

void TMeshView::FitToView()
{
    const float aspect = height() > 0 ? float(width()) / float(height()) : 1.0f;
    const float halfY = qDegreesToRadians(FieldOfView / 2);
    // The horizontal half angle follows from the aspect, and the bounding sphere is fitted to the
    // narrower angle with a 5% margin. For example, radius 1 and aspect 1 give a half angle of 15
    // degrees and a distance of about 4.06.
    const float halfX = std::atan(std::tan(halfY) * aspect);
    FDistance = FRadius / std::sin(std::min(halfX, halfY)) * 1.05f;
    FPanOffset = QVector2D();
    update();
}

void TMeshView::Moved()
{
    FMoving = true;
    FSettle.start();
    update();
}

void TMeshView::Orbit(float yawDegrees, float pitchDegrees)
{
    // fmod keeps yaw within 360 degrees either way, and the clamp stops pitch from turning past
    // straight up or down.
    FYaw = std::fmod(FYaw + yawDegrees, 360.0f);
    FPitch = std::clamp(FPitch + pitchDegrees, -90.0f, 90.0f);
    Moved();
}

void TMeshView::Pan(float dxPixels, float dyPixels)
{
    // Once the user pans or zooms, resizeGL no longer refits the view.
    FAutoFit = false;
    const float unit = UnitsPerPixel();
    // Screen y grows downward and view y grows upward, hence the minus sign.
    FPanOffset += QVector2D(dxPixels * unit, -dyPixels * unit);
    Moved();
}

void TMeshView::Zoom(float steps)
{
    FAutoFit = false;
    // Each step of +1 multiplies the distance by 0.85, moving closer, and -1 divides by it; the
    // result stays between 0.02 and 200 radii.
    FDistance = std::clamp(FDistance * std::pow(0.85f, steps), FRadius * 0.02f, FRadius * 200.0f);
    Moved();
}

float TMeshView::UnitsPerPixel() const
{
    // The view height at the centre's depth divided by the pixel height, so the mesh follows the
    // mouse. For example, distance 4 and 500 pixels give about 0.0043 units per pixel.
    return 2 * FDistance * std::tan(qDegreesToRadians(FieldOfView / 2)) / float(std::max(1, height()));
}

QMatrix4x4 TMeshView::ModelView() const
{
    QMatrix4x4 m;
    // Applied to a point from the last call up: the centre moves to the origin, turns by yaw
    // around Z, Z is turned to point up, pitch tilts it, then it is pushed back by the distance
    // and panned.
    m.translate(FPanOffset.x(), FPanOffset.y(), -FDistance);
    m.rotate(FPitch, 1, 0, 0);
    m.rotate(-90, 1, 0, 0);  // Z is up in most STL files
    m.rotate(FYaw, 0, 0, 1);
    m.translate(-FCenter);
    return m;
}

QMatrix4x4 TMeshView::Projection() const
{
    QMatrix4x4 p;
    const float aspect = height() > 0 ? float(width()) / float(height()) : 1.0f;
    // The planes enclose a band of two radii around the centre, and near stays at least 1e-4 of
    // far even when the eye is inside that band.
    const float farPlane = FDistance + FRadius * 2;
    const float nearPlane = std::max(FDistance - FRadius * 2, farPlane * 1e-4f);
    p.perspective(FieldOfView, aspect, nearPlane, farPlane);
    return p;
}

void TMeshView::initializeGL()
{
    QOpenGLContext* ctx = context();
    // The context may have been granted a lower version than asked for.
    if (!ctx || !ctx->isValid() || ctx->format().version() < qMakePair(3, 3)) {
        Fail();
        return;
    }
    initializeOpenGLFunctions();
    FMeshProgram = new QOpenGLShaderProgram;
    FLineProgram = new QOpenGLShaderProgram;
    const bool built = FMeshProgram->addShaderFromSourceCode(QOpenGLShader::Vertex, VertexShader)
        && FMeshProgram->addShaderFromSourceCode(QOpenGLShader::Fragment, MeshFragmentShader) && FMeshProgram->link()
        && FLineProgram->addShaderFromSourceCode(QOpenGLShader::Vertex, VertexShader)
        && FLineProgram->addShaderFromSourceCode(QOpenGLShader::Fragment, LineFragmentShader) && FLineProgram->link();
    // Whatever was partly created is released before failing.
    if (!built || !CreateMesh(FFull) || !CreateMesh(FCoarse) || !FLineVao.create() || !FLineBuffer.create()) {
        ReleaseGL();
        Fail();
        return;
    }
    {
        QOpenGLVertexArrayObject::Binder bind(&FLineVao);
        FLineBuffer.bind();
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    }
    FLineBuffer.release();
    FReady = true;
    // Resources are released while the context can still be made current; FReady stops this and
    // the destructor from both releasing them.
    connect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        if (!FReady)
            return;
        makeCurrent();
        ReleaseGL();
        doneCurrent();
    });
}

bool TMeshView::CreateMesh(TGpuMesh& gpu)
{
    if (!gpu.Vao.create() || !gpu.Vertices.create() || !gpu.Indices.create())
        return false;
    // The vertex array keeps the index buffer bound with it.
    QOpenGLVertexArrayObject::Binder bind(&gpu.Vao);
    gpu.Vertices.bind();
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    gpu.Indices.bind();
    return true;
}

void TMeshView::Upload(TGpuMesh& gpu, const TIndexedMesh& mesh)
{
    // Binding the vertex array also binds the index buffer recorded in CreateMesh, so the element
    // upload goes to gpu.Indices.
    QOpenGLVertexArrayObject::Binder bind(&gpu.Vao);
    gpu.Vertices.bind();
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.Vertices.size() * sizeof(float)), mesh.Vertices.data(),
                 GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.Indices.size() * sizeof(uint32_t)), mesh.Indices.data(),
                 GL_STATIC_DRAW);
    gpu.Count = qint64(mesh.Indices.size());
}

void TMeshView::UploadPending()
{
    if (FPendingMesh) {
        Upload(FFull, *FPendingMesh);
        FPendingMesh.reset();
        // Cleared so that a new mesh without a coarse one never shows the old coarse mesh.
        FCoarse.Count = 0;
        if (FPendingCoarse)
            Upload(FCoarse, *FPendingCoarse);
        FPendingCoarse.reset();
    }
    if (FLinesPending) {
        FLineBuffer.bind();
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(FPendingLines.size() * sizeof(float)), FPendingLines.data(),
                     GL_STATIC_DRAW);
        FLineBuffer.release();
        // Each segment is six floats: two endpoints of three coordinates. A partial segment is
        // dropped, so 14 floats give 2 segments and 4 vertices.
        FLineVertices = qint64(FPendingLines.size() / 6 * 2);
        // Swapping with an empty vector frees the memory, which clear would keep.
        std::vector<float>().swap(FPendingLines);
        FLinesPending = false;
    }
}

void TMeshView::resizeGL(int, int)
{
    if (FAutoFit)
        FitToView();
}

void TMeshView::paintGL()
{
    glClearColor(Background.x(), Background.y(), Background.z(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The cleared background is shown even before the GL objects are ready and after a failure.
    if (!FReady)
        return;
    UploadPending();
    if (FFull.Count == 0)
        return;

    const QMatrix4x4 modelView = ModelView();
    const QMatrix4x4 projection = Projection();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Facets step back a little so that their own border lines stay in front.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    FMeshProgram->bind();
    FMeshProgram->setUniformValue("modelView", modelView);
    FMeshProgram->setUniformValue("projection", projection);
    FMeshProgram->setUniformValue("colour", MeshColour);
    // The coarse mesh is used only while moving, and only when one was uploaded.
    TGpuMesh& drawn = FMoving && FCoarse.Count > 0 ? FCoarse : FFull;
    {
        QOpenGLVertexArrayObject::Binder bind(&drawn.Vao);
        glDrawElements(GL_TRIANGLES, GLsizei(drawn.Count), GL_UNSIGNED_INT, nullptr);
    }
    FMeshProgram->release();
    glDisable(GL_POLYGON_OFFSET_FILL);
    FLastFrameDetailed = &drawn == &FFull;
    // Starts the timer when a coarse frame was drawn without one running, as after SetMesh, so
    // full detail always follows.
    if (!FLastFrameDetailed && !FSettle.isActive())
        FSettle.start();

    if (FShowOpenEdges && FLineVertices > 0) {
        FLineProgram->bind();
        FLineProgram->setUniformValue("modelView", modelView);
        FLineProgram->setUniformValue("projection", projection);
        FLineProgram->setUniformValue("colour", OpenEdgeColour);
        glLineWidth(2.0f);
        QOpenGLVertexArrayObject::Binder bind(&FLineVao);
        glDrawArrays(GL_LINES, 0, GLsizei(FLineVertices));
        FLineProgram->release();
    }
}

void TMeshView::mousePressEvent(QMouseEvent* event)
{
    // Storing the press point makes the first move's delta start from it.
    FLastMouse = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void TMeshView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QPoint delta = at - FLastMouse;
    FLastMouse = at;
    // The left button orbits and the right or middle button pans; a move with no button only
    // updates FLastMouse.
    if (event->buttons() & Qt::LeftButton)
        Orbit(delta.x() * DegreesPerPixel, delta.y() * DegreesPerPixel);
    else if (event->buttons() & (Qt::RightButton | Qt::MiddleButton))
        Pan(delta.x(), delta.y());
    event->accept();
}

void TMeshView::wheelEvent(QWheelEvent* event)
{
    // One wheel notch reports 120, so each notch is one zoom step.
    Zoom(event->angleDelta().y() / 120.0f);
    event->accept();
}

void TMeshView::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    // With Shift the arrow keys pan by 30 pixels; without it they orbit by 10 degrees.
    case Qt::Key_Left: shift ? Pan(-KeyPanPixels, 0) : Orbit(-KeyTurn, 0); break;
    case Qt::Key_Right: shift ? Pan(KeyPanPixels, 0) : Orbit(KeyTurn, 0); break;
    case Qt::Key_Up: shift ? Pan(0, -KeyPanPixels) : Orbit(0, -KeyTurn); break;
    case Qt::Key_Down: shift ? Pan(0, KeyPanPixels) : Orbit(0, KeyTurn); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_PageUp: Zoom(1); break;
    case Qt::Key_Minus:
    case Qt::Key_PageDown: Zoom(-1); break;
    case Qt::Key_F:
    case Qt::Key_Home: FitToView(); break;
    // Other keys go to the base class and are not accepted here.
    default: QOpenGLWidget::keyPressEvent(event); return;
    }
    event->accept();
}
