#include "desktop/SingleInstance.h"

#include <QLocalSocket>

namespace ladewart {

namespace {

// A local connection is made or refused at once; the wait only guards against a hung holder.
constexpr int ConnectWaitMs = 5000;

} // namespace

SingleInstance::SingleInstance(const QString& definitionFile, QObject* parent)
    : QObject(parent), m_lock(definitionFile)
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
            emit showRequested();
        }
    });
}

bool SingleInstance::claim()
{
    if (!m_lock.tryLock())
        return false;
    // The lock is ours, so a socket still there was left by a program that died.
    QLocalServer::removeServer(m_lock.meetingPoint());
    m_server.listen(m_lock.meetingPoint());
    return true;
}

bool SingleInstance::askHolderToShow() const
{
    QLocalSocket socket;
    socket.connectToServer(m_lock.meetingPoint());
    if (!socket.waitForConnected(ConnectWaitMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

} // namespace ladewart
