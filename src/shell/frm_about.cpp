/*
 * Builds the About window with the logo, the title and version, a list of plug-in versions, a
 * contact line and a Close button, stacked from top to bottom. PluginHandler fills the list by
 * reading two string-list properties from the handler through late binding and pairs names with
 * ids by position. An empty result or an exception leaves one "needs to be connected" line
 * instead. Closing by any route drops the handler and then runs the callback set with setOnClose.
 */
#include "shell/frm_about.h"

#include "platform/late_binding.h"
#include "platform/paths.h"
#include "platform/program_version.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <exception>

namespace orvo {

// Qt::Window makes this a top-level window even when it is given a parent.
frmAbout::frmAbout(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_image(new QLabel(this)), m_list(new QListWidget(this)),
      m_title(new QLabel(QStringLiteral("ORVO %1, the Norvane Development Kit for Norvane Zentor "
                                        "(2009-08-04)")
                             .arg(platform::programVersion()),
                         this)),
      m_contact(
          new QLabel(QStringLiteral("Norvane customer support: support@norvane.example"), this)),
      m_close(new QPushButton(QStringLiteral("Close"), this)) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Norvane Development Kit for Norvane Zentor"));
    m_close->setObjectName(QStringLiteral("cmdClose"));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_image, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_list);
    layout->addWidget(m_contact);
    layout->addWidget(m_close, 0, Qt::AlignRight);
    // A missing logo leaves the picture empty.
    m_image->setPixmap(QPixmap(platform::resolvePath(programFolder, "/Graphic/logo.gif")));
}

void frmAbout::needsConnection() {
    m_list->clear();
    m_list->addItem(QStringLiteral("Needs to be connected to see plugin versions"));
}

void frmAbout::PluginHandler(QObject* handler) {
    m_handler = handler;
    m_list->clear();
    if (!handler) {
        needsConnection();
        return;
    }
    try {
        const QVariant target = platform::fromObject(handler);
        const QStringList names = platform::getProperty(target, "PluginVersionName").toStringList();
        const QStringList ids = platform::getProperty(target, "PluginVersionId").toStringList();
        // If no name is given, or the first name is empty, this counts as not connected, even when
        // ids were returned.
        if (names.isEmpty() || names.front().isEmpty()) {
            needsConnection();
            return;
        }
        // The ids set the number of lines. With 2 names and 3 ids, the third line is "\t\t" plus
        // the id, because value() gives an empty name; names beyond the ids are dropped.
        for (qsizetype i = 0; i < ids.size(); ++i)
            m_list->addItem(names.value(i) + QStringLiteral("\t\t") + ids[i]);
    } catch (const std::exception&) {
        needsConnection();
    }
}

QStringList frmAbout::versionLines() const {
    QStringList lines;
    for (int i = 0; i < m_list->count(); ++i)
        lines << m_list->item(i)->text();
    return lines;
}

// Esc and Enter close it, as they close a dialog.
void frmAbout::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void frmAbout::closeEvent(QCloseEvent* event) {
    // A closed window keeps no link to the handler, and accepting before the callback lets the
    // close go ahead.
    m_handler = nullptr;
    event->accept();
    if (m_onClose)
        m_onClose();
}

} // namespace orvo
