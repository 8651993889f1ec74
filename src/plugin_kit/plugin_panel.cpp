/*
 * Finds the widget behind a host panel and places a plug-in's window in it, raising orvo::Error
 * when the panel or the window is missing.
 */
#include "plugin_kit/plugin_panel.h"

#include "platform/error.h"
#include "platform/gui/twips.h"
#include "platform/late_binding.h"

#include <QWidget>

namespace orvo::plugin_kit {

using namespace orvo::platform;

QWidget* panelWidget(QObject* panel, const QString& source) {
    if (!panel)
        throw orvo::Error(orvo::errnum::ObjectRequired, source, QStringLiteral("Object required"));
    if (auto* widget = qobject_cast<QWidget*>(panel))
        return widget;
    // A panel that is not a widget is found through its "hwnd" property, a 32-bit value as
    // TabPanel::hwnd gives it; a value of 0 skips the lookup.
    const qint32 handle = getProperty(fromObject(panel), QStringLiteral("hwnd")).toInt();
    QWidget* widget =
        handle ? QWidget::find(static_cast<WId>(static_cast<quint32>(handle))) : nullptr;
    if (!widget)
        throw orvo::Error(orvo::errnum::InvalidArgument, source,
                          QStringLiteral("Invalid window handle"));
    return widget;
}

void showInPanel(QWidget* window, QObject* panel, const QRect& twips, const QString& source) {
    QWidget* host = panelWidget(panel, source);
    if (!window)
        throw orvo::Error(orvo::errnum::ObjectRequired, source,
                          QStringLiteral("The window was unloaded"));
    // Qt::Widget makes the window a child of the panel rather than a top-level window; reparenting
    // hides it, so show() comes last.
    window->setParent(host, Qt::Widget);
    window->setGeometry(twipsToPixels(twips.x()), twipsToPixels(twips.y()),
                        twipsToPixels(twips.width()), twipsToPixels(twips.height()));
    invoke(panel, QStringLiteral("Refresh"));
    window->show();
}

} // namespace orvo::plugin_kit
