// Opening files and web addresses with the desktop's default program. Every
// such request of the program goes through this seam; tests intercept it and
// nothing is launched.
#pragma once

#include <QString>

#include <functional>

class QWidget;

struct TShellRequest {
    QString Verb;    // "open", or empty for the default action
    QString Target;  // a web address or a local path
    QWidget* Parent = nullptr;
    QString Directory;  // working directory of what is started; empty: ours
    // A local target the user may execute is started itself, as "open" starts
    // a program on other systems; otherwise it goes to its desktop opener.
    bool RunProgram = false;
};

// True when the desktop accepted the request.
using TShellHandler = std::function<bool(const TShellRequest&)>;

// Hands target to the installed handler, by default the desktop.
bool ShellOpen(const QString& target, const QString& verb = QStringLiteral("open"), QWidget* parent = nullptr);

// Hands the whole request to the installed handler, by default the desktop.
bool ShellExecute(const TShellRequest& request);

// Installs handler (an empty one restores the desktop); returns the previous one.
TShellHandler SetShellHandler(TShellHandler handler);

// The desktop's own handling: a local path must exist; an address with a
// scheme goes to the desktop as it is. A local file asked for without a verb
// (its application, as a document) fails where the desktop has no
// application for its type, instead of handing it to whatever would take it.
bool DesktopOpen(const TShellRequest& request);

// Whether the desktop names a default application for the file's type (by
// its name and content), as xdg-mime tells; false where xdg-mime is missing.
bool DesktopHasApplicationFor(const QString& path);
