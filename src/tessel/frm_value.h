#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace tessel {

// The plug-in's own window: a frame captioned with the plug-in's name and a
// large label that shows the value ("-" until the first good read).
class frmValue : public QWidget {
    Q_OBJECT

public:
    explicit frmValue(QWidget* parent = nullptr);
    ~frmValue() override;

    // Stores a reference to the plug-in object; nothing calls it.
    Q_INVOKABLE void setMainClass(QObject* c);

    QGroupBox* freValue() const { return m_freValue; }
    QLabel* lblValue() const { return m_lblValue; }

    // Design sizes in twips.
    static constexpr int ClientWidth = 4245;
    static constexpr int ClientHeight = 1050;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The frame and the label keep their design margins and follow the
    // window's width, so a wider plug-in shows longer texts whole.
    void resizeEvent(QResizeEvent* event) override;

private:
    QGroupBox* m_freValue;
    QLabel* m_lblValue;
    QPointer<QObject> m_mainClass;
};

} // namespace tessel
