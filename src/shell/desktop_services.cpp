/*
 * Supplies the replaceable desktop services: instance() returns the object given to install(), or
 * the built-in real one when none is installed. The real file dialog is a Qt dialog driven by a
 * FileDialogRequest. qtFilter turns the request's pipe-separated filter into Qt's syntax, and the
 * dialog then uses that to pick the starting filter and, when saving, the default ending from
 * firstSuffix. An installed object is not owned here and must outlive every call made through
 * instance().
 */
#include "shell/desktop_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QStringList>

namespace orvo {

namespace {
DesktopServices g_real;
DesktopServices* g_installed = nullptr;
} // namespace

DesktopServices& DesktopServices::instance() {
    return g_installed ? *g_installed : g_real;
}

void DesktopServices::install(DesktopServices* services) {
    g_installed = services;
}

QString qtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Items are taken in name/pattern pairs, and an unpaired last name is dropped: "Set
    // (*.set)|*.set;*.bak|All" yields "Set (*.set)" alone.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << (name.contains(QLatin1Char('(')) ? name : name + " (" + pattern + ")");
    }
    return filters.join(QStringLiteral(";;"));
}

// "Name (*.ext)|*.ext;*.e2" saves "ext" when the name typed has no ending.
QString firstSuffix(const QString& filter) {
    // Examples: "Log|*.log;*.txt" gives "log", while "All|*.*" gives an empty string, because "*"
    // remains after the "*.".
    const QString pattern = filter.section(QLatin1Char('|'), 1, 1).section(QLatin1Char(';'), 0, 0);
    return pattern.startsWith(QLatin1String("*.")) && !pattern.mid(2).contains(QLatin1Char('*'))
               ? pattern.mid(2)
               : QString();
}

std::optional<QString> DesktopServices::fileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(nullptr, request.title, request.folder, qtFilter(request.filter));
    const QStringList filters = dialog.nameFilters();
    // The index counts Qt's parsed filters, which follow the request's pairs in order. An index
    // out of range keeps Qt's first filter.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!save && (request.flags & 4096))
        dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (save)
        dialog.setDefaultSuffix(firstSuffix(request.filter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

bool DesktopServices::shellOpen(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace orvo
