#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace stylus {

// The editing plug-in's window: a frame captioned with the plug-in's name,
// the value as shown, a field (or a check box for a bit) to type the new
// value in, Write and Undo, and a line for what happened.
class frmSetting : public QWidget {
    Q_OBJECT

public:
    explicit frmSetting(QWidget* parent = nullptr);
    ~frmSetting() override;

    QGroupBox* freValue() const { return m_freValue; }
    QLabel* lblValue() const { return m_lblValue; }
    QLineEdit* txtValue() const { return m_txtValue; }
    QCheckBox* chkValue() const { return m_chkValue; }
    QPushButton* cmdWrite() const { return m_cmdWrite; }
    QPushButton* cmdUndo() const { return m_cmdUndo; }
    QLabel* lblMessage() const { return m_lblMessage; }

    // A bit is edited with the check box, every other value in the field.
    void setBitMode(bool bitMode);
    // While a write is pending the editor is read-only.
    void setWriting(bool writing);

    // Design sizes in twips.
    static constexpr int ClientWidth = 4900;
    static constexpr int ClientHeight = 1300;

Q_SIGNALS:
    void writeRequested();
    void undoRequested();
    void editCancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* m_freValue;
    QLabel* m_lblValue;
    QLineEdit* m_txtValue;
    QCheckBox* m_chkValue;
    QPushButton* m_cmdWrite;
    QPushButton* m_cmdUndo;
    QLabel* m_lblMessage;
};

} // namespace stylus
