/*
 * Routes SIGINT and SIGTERM, or the console's Ctrl+C, Ctrl+Break and close events on Windows, into
 * the stopRequested signal, which is delivered through the event loop. A file-level pointer gives
 * the handlers the one live instance. On POSIX a socket pair carries a byte from the signal
 * handler to a notifier on the other end, and the notifier's slot emits the signal. The destructor
 * puts the default handlers back before it closes the pair.
 */
#include "util/StopSignals.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace ladewart {

namespace {

// Set by the constructor and cleared by the destructor; a second instance would overwrite it.
StopSignals* s_instance = nullptr;

#ifdef Q_OS_WIN

BOOL WINAPI ConsoleHandler(DWORD type)
{
    // Returning FALSE passes any other event type on to the next handler in the chain.
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT)
        return FALSE;
    // Runs on a thread of its own; the queued call hands the stop to the event loop.
    QMetaObject::invokeMethod(s_instance, &StopSignals::stopRequested, Qt::QueuedConnection);
    return TRUE;
}

#else

// The self-pipe: the handler only writes a byte, the event loop reads it.
int s_pipe[2] = {-1, -1};

void SignalHandler(int)
{
    const char byte = 1;
    // write is among the calls POSIX allows inside a signal handler. With the end non-blocking, a
    // full buffer makes it fail instead of blocking, and the bytes already waiting still wake the
    // loop.
    [[maybe_unused]] const ssize_t written = ::write(s_pipe[0], &byte, 1);
}

#endif

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent)
{
    s_instance = this;
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(ConsoleHandler, TRUE);
#else
    // Without the pair no handlers are installed, so SIGINT and SIGTERM keep the action they had
    // before.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pipe) != 0)
        return;
    for (const int fd : s_pipe)
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Every waiting byte is drained, so several signals that arrive together give one emission
        // per wake-up.
        while (::read(s_pipe[1], buffer, sizeof buffer) > 0) {
        }
        emit stopRequested();
    });
    struct sigaction action = {};
    action.sa_handler = SignalHandler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
#endif
}

StopSignals::~StopSignals()
{
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(ConsoleHandler, FALSE);
#else
    // The handlers go back to the default before the pair is closed, so a late signal never writes
    // into a closed or reused descriptor.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    for (int& fd : s_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
#endif
    s_instance = nullptr;
}

} // namespace ladewart
