#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace orvo {

// "About": the product title with the program's version, the logo and the
// plug-in kinds and versions of the current connection. It closes like any
// dialog: its Close button, Esc, Enter or its close box.
class frmAbout : public QWidget {
    Q_OBJECT
public:
    explicit frmAbout(const QString& programFolder, QWidget* parent = nullptr);

    // Fills the version list from the handler's version lists (a snapshot).
    Q_INVOKABLE void PluginHandler(QObject* handler);
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }

    QLabel* Image1() const { return m_image; }
    QListWidget* lstVersion() const { return m_list; }
    QLabel* Label1() const { return m_title; }
    QLabel* Label2() const { return m_contact; }
    QPushButton* cmdClose() const { return m_close; }
    QStringList versionLines() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void needsConnection();

    QLabel* m_image;
    QListWidget* m_list;
    QLabel* m_title;
    QLabel* m_contact;
    QPushButton* m_close;
    QPointer<QObject> m_handler;
    std::function<void()> m_onClose;
};

} // namespace orvo
