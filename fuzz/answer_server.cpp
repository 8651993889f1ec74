/*
 * Serves loopback connections: each one collects bytes until the request head's blank line
 * arrives, then gets the stored answer once and is closed.
 */
#include "answer_server.h"

#include <QTcpSocket>

namespace orvo::fuzz {

AnswerServer::AnswerServer() {
    // No port is given, so the system picks a free one.
    listen(QHostAddress::LocalHost);
}

void AnswerServer::incomingConnection(qintptr socketDescriptor) {
    auto* socket = new QTcpSocket(this);
    socket->setSocketDescriptor(socketDescriptor);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Taken per connection, so a later setAnswer affects only later connections.
    const QByteArray answer = m_answer;
    // The answer goes out once the request's head has arrived.
    connect(socket, &QTcpSocket::readyRead, socket,
            [socket, answer, head = QByteArray()]() mutable {
                head += socket->readAll();
                if (!head.contains("\r\n\r\n"))
                    return;
                socket->write(answer);
                socket->disconnectFromHost();
            });
}

} // namespace orvo::fuzz
