#pragma once

#include <QLabel>
#include <QWidget>

namespace orvo {

// The connection help picture shown while no meter is connected.
class frmConHlp : public QWidget {
    Q_OBJECT
public:
    explicit frmConHlp(const QString& programFolder, QWidget* parent = nullptr);
    QLabel* Image1() const { return m_image; }
    // Sizes the form and its stretched picture together.
    void setArea(int width, int height);

private:
    QLabel* m_image;
};

} // namespace orvo
