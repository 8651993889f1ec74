#pragma once

#include <QLabel>
#include <QWidget>

namespace orvo {

// The splash shown while the main window starts.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(const QString& programFolder, QWidget* parent = nullptr);
    QLabel* Picture1() const { return m_picture; }

private:
    QLabel* m_picture;
};

} // namespace orvo
