/*
 * Lets the user pick a meter type from a list file and passes the choice to the main window. The
 * constructor reads and splits the file and fills the combo box with nothing selected; LastMeter
 * may then preselect an entry. Connect calls mdiMain::Connect with the chosen line and its
 * position. Cancel, Esc and the close box all reach finish through finished, which enables the
 * main window again once and reports Connected(false) unless Connect was the way out.
 */
#include "shell/frm_connect.h"

#include "platform/bounded_file.h"
#include "platform/file_limits.h"
#include "platform/message_box.h"
#include "shell/mdi_main.h"

#include <QFile>
#include <QGridLayout>

namespace orvo {

frmConnect::frmConnect(mdiMain* main, const QString& meterListPath, QWidget* parent)
    : QDialog(parent), m_main(main), m_info(new QLabel(QStringLiteral("Select Meter type:"), this)),
      m_list(new QComboBox(this)), m_connect(new QPushButton(QStringLiteral("Connect"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("frmConnect"));
    setWindowTitle(QStringLiteral("Connect to Meter"));
    setModal(false);
    m_list->setPlaceholderText(QStringLiteral("Select Meter"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_info, 0, 0, 1, 2);
    layout->addWidget(m_list, 1, 0, 1, 2);
    layout->addWidget(m_connect, 2, 0);
    layout->addWidget(m_cancel, 2, 1);
    connect(m_connect, &QPushButton::clicked, this, &frmConnect::cmdConnect_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmConnect::CancelButton_Click);
    // Every way out (Connect, Cancel, Esc, the close box) ends in done(),
    // which hides the dialog and reports it finished.
    connect(this, &QDialog::finished, this, &frmConnect::finish);
    readList(meterListPath);
}

QStringList frmConnect::splitMeterList(const QByteArray& bytes) {
    QStringList lines;
    QByteArray line;
    bool pending = false; // a line has begun that no line end has closed
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            // CR LF counts as one line end: "a\r\nb\rc\n" gives "a", "b", "c".
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            lines << QString::fromLocal8Bit(line);
            line.clear();
            pending = false;
        } else {
            line += c;
            pending = true;
        }
    }
    // A last line without an ending is kept, and a final ending adds no empty line, but "a\n\n"
    // gives "a" and "".
    if (pending)
        lines << QString::fromLocal8Bit(line);
    return lines;
}

void frmConnect::readList(const QString& path) {
    const platform::BoundedFile file =
        platform::readBoundedFile(path, platform::filelimit::MeterList);
    m_listReadable = file.ok();
    if (!m_listReadable) {
        // Without a list the dialog stays usable: it offers nothing and Cancel
        // goes back.
        platform::showMessage(QStringLiteral("Couldn't read the meter list ") + path +
                              QStringLiteral(": ") + file.reason);
        return;
    }
    m_names = splitMeterList(file.bytes);
    m_list->addItems(m_names);
    m_list->setCurrentIndex(-1);
}

void frmConnect::LastMeter(qint16 index) {
    // Any position outside the list, negative or too large, clears the selection.
    m_list->setCurrentIndex(index >= 0 && index < m_list->count() ? index : -1);
}

void frmConnect::cmdConnect_Click() {
    if (m_finished)
        return;
    const int index = m_list->currentIndex();
    if (index < 0) {
        platform::showMessage(QStringLiteral("You have to chose a meter type"));
        return;
    }
    m_connecting = true;
    m_main->setEnabled(true);
    m_main->Connect(m_names.value(index), static_cast<qint16>(index));
    // If the dialog was finished during Connect, it is not accepted a second time.
    if (!m_finished)
        accept();
}

void frmConnect::CancelButton_Click() {
    if (m_finished)
        return;
    m_main->setEnabled(true);
    m_main->Connected(false);
    reject();
}

void frmConnect::finish() {
    if (m_finished)
        return;
    m_finished = true;
    m_main->setEnabled(true);
    if (!m_connecting)
        m_main->Connected(false);
}

} // namespace orvo
