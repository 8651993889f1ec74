#pragma once

#include <QRect>
#include <QString>

class QObject;
class QWidget;

namespace orvo::plugin_kit {

// The widget behind a host panel: the panel itself when it is one, else the
// window its "hwnd" names. Raises orvo::Error with the plug-in's name as
// source: "Object required" for no panel, "Invalid window handle" for a
// handle that names no window.
QWidget* panelWidget(QObject* panel, const QString& source);

// Places a plug-in's window in the host's panel at its place in twips, asks
// the panel to refresh and shows the window. Raises orvo::Error when the
// panel is unknown or the window was unloaded.
void showInPanel(QWidget* window, QObject* panel, const QRect& twips, const QString& source);

} // namespace orvo::plugin_kit
