#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A bench meter on 127.0.0.1 that speaks just enough SCPI for sigrok's scpi-dmm driver to take it
// for an Agilent 34405A: it names itself, reports its function, and answers each READ? after 50 ms,
// as a real meter's measurement takes time.
class FakeMeter : public QObject {
public:
    QByteArray value = "+3.60120000E+00";
    bool alternating = false;
    bool silent = false; // stops answering READ? but keeps the connection open

    FakeMeter() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, &FakeMeter::accept);
    }

    QString device() const {
        return QStringLiteral("scpi-dmm:conn=tcp-raw/127.0.0.1/%1").arg(server_.serverPort());
    }
    void overload() { value = "+9.9E37"; }

private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    }

    void answer(QTcpSocket* socket) {
        while (socket->canReadLine()) {
            const QByteArray command = socket->readLine().trimmed();
            if (command == "*IDN?")
                socket->write("Agilent Technologies,34405A,MY53000001,1.0\n");
            else if (command == "*OPC?")
                socket->write("1\n");
            else if (command == "CONF?")
                socket->write(alternating ? "\"VOLT:AC +1.000000E+01,+3.000000E-06\"\n"
                                          : "\"VOLT +1.000000E+01,+3.000000E-06\"\n");
            else if (command.startsWith("READ?") && !silent)
                QTimer::singleShot(50, socket, [this, socket] { socket->write(value + '\n'); });
        }
    }

    QTcpServer server_;
};
