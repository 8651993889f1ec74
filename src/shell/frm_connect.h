#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace orvo {

class mdiMain;

// "Connect to Meter": the user picks a meter type from the meter list.
class frmConnect : public QDialog {
    Q_OBJECT
public:
    frmConnect(mdiMain* main, const QString& meterListPath, QWidget* parent = nullptr);

    // Position to preselect; -1 (or a position past the list) selects nothing.
    Q_INVOKABLE void LastMeter(qint16 index);

    // The meter list's lines, each whole (trailing blanks kept); CR LF, a
    // lone CR and a lone LF end a line.
    static QStringList splitMeterList(const QByteArray& bytes);

    QComboBox* lstMeterType() const { return m_list; }
    QPushButton* cmdConnect() const { return m_connect; }
    QPushButton* CancelButton() const { return m_cancel; }
    const QStringList& names() const { return m_names; }
    bool listReadable() const { return m_listReadable; }

public Q_SLOTS:
    void cmdConnect_Click();
    void CancelButton_Click();

private:
    void readList(const QString& path);
    void finish();

    mdiMain* m_main;
    QLabel* m_info;
    QComboBox* m_list;
    QPushButton* m_connect;
    QPushButton* m_cancel;
    QStringList m_names;
    bool m_connecting = false;
    bool m_listReadable = false;
    // Set once the dialog has closed: a closed dialog never connects again.
    bool m_finished = false;
};

} // namespace orvo
