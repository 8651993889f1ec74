#pragma once

#include <QByteArray>
#include <QTcpServer>

namespace orvo::fuzz {

// An HTTP server on loopback that answers every request with the same bytes
// and then closes the connection.
class AnswerServer : public QTcpServer {
    Q_OBJECT
public:
    AnswerServer();
    void setAnswer(const QByteArray& answer) { m_answer = answer; }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    QByteArray m_answer;
};

} // namespace orvo::fuzz
