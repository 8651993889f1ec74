#include "shell/frm_about.h"

#include "platform/late_binding.h"
#include "platform/paths.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <exception>

namespace orvo {

frmAbout::frmAbout(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_image(new QLabel(this)), m_list(new QListWidget(this)),
      m_title(new QLabel(QStringLiteral("ORVO, the Norvane Development Kit for Norvane Zentor "
                                        "(2009-08-04)"),
                         this)),
      m_contact(
          new QLabel(QStringLiteral("Norvane customer support: support@norvane.example"), this)) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Norvane Development Kit for Norvane Zentor"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_image, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_list);
    layout->addWidget(m_contact);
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
        if (names.isEmpty() || names.front().isEmpty()) {
            needsConnection();
            return;
        }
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

void frmAbout::closeEvent(QCloseEvent* event) {
    m_handler = nullptr;
    event->accept();
    if (m_onClose)
        m_onClose();
}

} // namespace orvo
