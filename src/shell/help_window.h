#pragma once

#include <QWidget>

class QTextBrowser;
class QUrl;

namespace orvo {

// The program's help shown in a window of its own, for a desktop that cannot
// open the page: links inside the help are followed here, links to anywhere
// else are handed to the desktop.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(const QString& startPage, QWidget* parent = nullptr);

    QTextBrowser* txtHelp() const { return m_txtHelp; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow(const QUrl& link);
    void fitPage();

    QTextBrowser* m_txtHelp;
    bool m_fitted = false;
};

} // namespace orvo
