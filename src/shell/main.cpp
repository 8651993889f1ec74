// ORVO: the workbench for Zentor meters.
#include "platform/program_version.h"
#include "shell/program.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ORVO"));
    // What About shows, and what a --version option prints.
    QApplication::setApplicationVersion(orvo::platform::programVersion());
    orvo::Program program;
    return QApplication::exec();
}
