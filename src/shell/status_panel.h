#pragma once

#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace orvo {

// One panel of the status bar: an optional icon, a text and a tooltip.
class StatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatusPanel(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text->text(); }
    void setText(const QString& text) { m_text->setText(text); }
    // A picture that cannot be read leaves the panel without an icon.
    void setIconFile(const QString& path);
    QString iconFile() const { return m_iconFile; }
    bool hasIcon() const { return !m_icon->pixmap().isNull(); }

private:
    QLabel* m_icon;
    QLabel* m_text;
    QString m_iconFile;
    QHash<QString, QPixmap> m_pictures; // by file, read once
};

} // namespace orvo
