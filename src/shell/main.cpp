// ORVO: the workbench for Zentor meters.
#include "shell/program.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ORVO"));
    orvo::Program program;
    return QApplication::exec();
}
