// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/speechdclient.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <speech-dispatcher/libspeechd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace platform {

namespace {

// After a try that found no server, the next is made no sooner than this, at the words
// that come then.
constexpr int kRetryMs = 1000;
// While words are said, a server that went away is noticed this soon.
constexpr int kWatchMs = 200;

const std::pair<const char*, int (*)(SPDConnection*, int)> kScaleSetters[] = {
    {"rate", spd_set_voice_rate}, {"pitch", spd_set_voice_pitch}, {"volume", spd_set_volume}};

std::mutex g_clientsMutex;
std::set<SpeechdClient*> g_clients;

// Runs on libspeechd's reader thread; the words' end is taken to each client's own.
void notified(size_t id, size_t, SPDNotificationType) {
    // spd_close() cancels this thread; never while it holds a lock.
    int state = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
    {
        const std::lock_guard lock(g_clientsMutex);
        for (SpeechdClient* client : g_clients)
            QMetaObject::invokeMethod(
                client, [client, id] { client->ended(static_cast<long>(id)); },
                Qt::QueuedConnection);
    }
    pthread_setcancelstate(state, nullptr);
}

// Where libspeechd connects: SPEECHD_ADDRESS, or speech-dispatcher's own place.
using Address = std::unique_ptr<SPDConnectionAddress, void (*)(SPDConnectionAddress*)>;
Address serverAddress() {
    char* error = nullptr;
    Address address(spd_get_default_address(&error), SPDConnectionAddress__free);
    free(error);
    return address;
}

// Whether a server listens at `address`, asked without libspeechd: libspeechd 0.11's
// spd_open2() loses its report of every failed attempt.
bool listening(const SPDConnectionAddress& address) {
    if (address.method != SPD_METHOD_UNIX_SOCKET)
        return true; // a network address: left to libspeechd
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    qstrncpy(local.sun_path, address.unix_socket_name, sizeof local.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool found =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    if (fd >= 0)
        ::close(fd);
    return found;
}

// A write to a socket whose server has gone raises SIGPIPE in the thread that writes, and
// libspeechd writes with write(), which cannot be told not to. Blocked in the voice's
// thread (and so in libspeechd's reader, which starts from it), the signal stays pending
// there, never delivered, and the write fails with EPIPE, which libspeechd reports as a
// failed command. The process's own handling of SIGPIPE is left as it is.
void keepBrokenPipesHere() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

#if LIBSPEECHD_MAJOR_VERSION == 0 && LIBSPEECHD_MINOR_VERSION < 12
// The descriptors open in the process.
std::set<int> openDescriptors() {
    std::set<int> open;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                open.insert(atoi(entry->d_name));
        open.erase(dirfd(dir));
        closedir(dir);
    }
    return open;
}

// Whether `fd` is a socket connected to the server at `address`.
bool connectedTo(int fd, const SPDConnectionAddress& address) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    if (address.method == SPD_METHOD_UNIX_SOCKET) {
        const auto& local = reinterpret_cast<const sockaddr_un&>(peer);
        return peer.ss_family == AF_UNIX &&
               strncmp(local.sun_path, address.unix_socket_name, sizeof local.sun_path) == 0;
    }
    const auto& inet = reinterpret_cast<const sockaddr_in&>(peer);
    return peer.ss_family == AF_INET && ntohs(inet.sin_port) == address.inet_socket_port;
}
#endif

} // namespace

// One connection to the server, and a descriptor of its own for the connection's socket,
// by which the voice learns that the server has gone. libspeechd's own descriptor is closed
// by libspeechd's reader thread when the server goes (0.11 through its stdio stream, 0.12
// directly), at a moment of that thread's choosing, after which its number may name
// anything another thread opens; a duplicate stays this socket until it is closed here,
// after spd_close(): one is held per connection and none is left. It is close-on-exec, and
// so is libspeechd's own from here on: 0.11 opens it without, and it is no child's
// business. libspeechd 0.12 names its descriptor (spd_fd()); 0.11 offers no way to ask,
// and it is found among those that were not open before spd_open2(), by its peer, the
// address libspeechd was given. Both versions write a command to their number after
// checking that the connection is open, without holding off the reader's close: a server
// going away in that very moment can have a command written to a descriptor another
// thread has just opened. The voice narrows that to the moment itself by looking at its
// own descriptor before each utterance and closing the connection once the server went.
struct SpeechdClient::Connection {
    SPDConnection* spd;
    int own = -1;
    Connection(SPDConnection* c, int socket) : spd(c) {
        if (socket < 0)
            return;
        fcntl(socket, F_SETFD, fcntl(socket, F_GETFD) | FD_CLOEXEC);
        own = fcntl(socket, F_DUPFD_CLOEXEC, 0);
    }
    ~Connection() {
        spd_close(spd);
        if (own >= 0)
            ::close(own);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

SpeechdClient::SpeechdClient() {
    m_watch.setInterval(kWatchMs);
    connect(&m_watch, &QTimer::timeout, this, &SpeechdClient::watch);
    connect(&m_orca, &OrcaVoiceReader::changed, this, [this](const std::optional<OrcaVoice>& v) {
        if (m_connection)
            giveVoice(v);
    });
    const std::lock_guard lock(g_clientsMutex);
    g_clients.insert(this);
}

SpeechdClient::~SpeechdClient() {
    {
        const std::lock_guard lock(g_clientsMutex);
        g_clients.erase(this);
    }
    close();
}

void SpeechdClient::speak(const QString& text) {
    if (m_connection && goneAway())
        close();
    if (!m_connection && !connectNow())
        return emit spoken(false);
    // Orca's voice as it may have changed meanwhile: read from a file, for these words;
    // asked of Orca, for the words after them.
    m_orca.refresh();
    const int id = spd_say(m_connection->spd, SPD_MESSAGE, text.toUtf8().constData());
    if (id >= 0) {
        m_saying = id;
        m_watch.start();
        return;
    }
    if (goneAway())
        close();
    emit spoken(false); // refused, or the server went: the next words go on
}

void SpeechdClient::retry() {
    if (!m_connection)
        connectNow();
}

// The first try asks for the server to be started where it is not running; later ones
// only look for it.
bool SpeechdClient::connectNow() {
    if (m_lastFailure.isValid() && !m_lastFailure.hasExpired(kRetryMs))
        return false;
    keepBrokenPipesHere();
    const bool spawn = !std::exchange(m_spawnAsked, true);
    const Address address = serverAddress();
    SPDConnection* spd = nullptr;
#if LIBSPEECHD_MAJOR_VERSION == 0 && LIBSPEECHD_MINOR_VERSION < 12
    const std::set<int> before = openDescriptors();
#endif
    if (address && (spawn || listening(*address))) {
        char* error = nullptr;
        spd = spd_open2("zelvan", "main", nullptr, SPD_MODE_THREADED, address.get(), spawn ? 1 : 0,
                        &error);
        free(error);
    }
    if (!spd) {
        m_lastFailure.start();
        emit reachable(false);
        return false;
    }
#if LIBSPEECHD_MAJOR_VERSION == 0 && LIBSPEECHD_MINOR_VERSION < 12
    int socket = -1;
    for (const int fd : openDescriptors())
        if (!before.count(fd) && connectedTo(fd, *address))
            socket = fd;
#else
    const int socket = spd_fd(spd);
#endif
    m_connection = std::make_unique<Connection>(spd, socket);
    spd->callback_end = &notified;
    spd->callback_cancel = &notified;
    spd_set_notification_on(spd, SPD_END);
    spd_set_notification_on(spd, SPD_CANCEL);
    m_lastFailure.invalidate();
    giveVoice(m_orca.read());
    emit reachable(true);
    return true;
}

void SpeechdClient::giveVoice(const std::optional<OrcaVoice>& voice) {
    SPDConnection* spd = m_connection->spd;
    if (voice && !voice->module.isEmpty())
        spd_set_output_module(spd, voice->module.constData());
    spd_set_language(spd, "pl");
    if (voice && !voice->name.isEmpty())
        spd_set_synthesis_voice(spd, voice->name.constData());
    for (std::size_t i = 0; voice && i < std::size(kScaleSetters); ++i)
        kScaleSetters[i].second(spd, voice->scales[i]);
}

void SpeechdClient::ended(long id) {
    if (id != m_saying)
        return;
    m_saying = -1;
    m_watch.stop();
    emit spoken(true);
}

// The server went away while words were said: they are over, and the next words look for
// it again.
void SpeechdClient::watch() {
    if (!goneAway())
        return;
    close();
    if (std::exchange(m_saying, -1) >= 0)
        emit spoken(true);
}

bool SpeechdClient::goneAway() const {
    const int fd = m_connection->own;
    if (fd < 0)
        return true;
    pollfd watched{fd, POLLRDHUP, 0};
    return poll(&watched, 1, 0) > 0 &&
           (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void SpeechdClient::close() {
    m_watch.stop();
    m_connection.reset();
}

} // namespace platform
