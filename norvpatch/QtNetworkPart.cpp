// libNorvPatchNetwork.so: the https requests of the library's transfers, and the plain http ones
// that go through a proxy or carry a login in the URL, on Qt Network, loaded by libNorvPatch.so
// only when the first such URL is fetched (NetworkJob.h).
// It runs on the transfer's worker thread with an event loop of its own, follows redirects
// itself, and leaves every limit to the job's Watch().
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include "norvpatch/NetworkJob.h"
#include "norvpatch/ProxyRule.h"
#include "norvpatch/Redirect.h"
#include "norvpatch/TransferWords.h"

namespace norvpatch {

namespace {
constexpr qint64 kReadBlock = 1024 * 1024;

// The shared rule's answer in Qt Network's terms.
QNetworkProxy QtProxyFor(const ProxySettings& settings, const QUrl& url) {
    const ProxyChoice p = ProxyFor(settings, url.toEncoded().toStdString());
    const auto qt = [&p](QNetworkProxy::ProxyType type) {
        return QNetworkProxy(type, QString::fromStdString(p.host), p.port,
                             QString::fromStdString(p.user), QString::fromStdString(p.password));
    };
    switch (p.kind) {
    case ProxyChoice::Kind::None:
        break;
    case ProxyChoice::Kind::Http:
        return qt(QNetworkProxy::HttpProxy);
    case ProxyChoice::Kind::Socks5:
        return qt(QNetworkProxy::Socks5Proxy);
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

// The CA bundle a user names the standard ways (CURL_CA_BUNDLE, else SSL_CERT_FILE) replaces
// the system's store. Parsed once per file and kept while the file is unchanged: a system
// bundle holds some hundred and fifty certificates.
QSslConfiguration TlsConfiguration() {
    static std::mutex mutex;
    static QString cachedPath;
    static std::int64_t cachedTime = -1; // modification time, ns (stat: no time zone involved)
    static QList<QSslCertificate> cached;
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    QString bundle = qEnvironmentVariable("CURL_CA_BUNDLE");
    if (bundle.isEmpty())
        bundle = qEnvironmentVariable("SSL_CERT_FILE");
    if (bundle.isEmpty())
        return c;
    struct stat st {};
    const std::int64_t modified =
        stat(bundle.toLocal8Bit().constData(), &st) == 0
            ? std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec
            : -1;
    std::lock_guard lock(mutex);
    if (bundle != cachedPath || modified != cachedTime) {
        cached = QSslCertificate::fromPath(bundle);
        cachedPath = bundle;
        cachedTime = modified;
    }
    c.setCaCertificates(cached);
    return c;
}

void Classify(NetworkJob& job, const QNetworkReply& r, int status, bool loginGiven,
              bool tlsRejected, bool gotBody) {
    const QNetworkReply::NetworkError e = r.error();
    // Some proxies turn a wrong login down with 401 rather than 407. A directory server or host
    // never asks for a login of its own (the library could not give one), so a 401 through a
    // proxy that was given a login is the proxy's refusal.
    if (status == 407 || e == QNetworkReply::ProxyAuthenticationRequiredError ||
        (status == 401 && loginGiven)) {
        if (loginGiven)
            job.Fail(TransferFailure::ProxyLoginRefused, kLoginRefused);
        else
            job.Fail(TransferFailure::ProxyLoginNeeded, kLoginNeeded);
        return;
    }
    if (status >= 400) {
        job.Fail(TransferFailure::HttpError, "HTTP " + std::to_string(status));
        return;
    }
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        job.Fail(TransferFailure::ConnectionRefused, "connection refused");
        return;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        job.Fail(TransferFailure::HostNotFound, "host name not found");
        return;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        job.Fail(TransferFailure::ConnectTimeout,
                 "no answer within " + std::to_string(job.Settings().connectTimeoutSeconds) + " s");
        return;
    case QNetworkReply::SslHandshakeFailedError:
        job.Fail(TransferFailure::CertificateUntrusted, "certificate not trusted");
        return;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        job.Fail(TransferFailure::Other, gotBody ? kCutShort : kNoAnswer);
        return;
    default:
        if (tlsRejected)
            job.Fail(TransferFailure::CertificateUntrusted, "certificate not trusted");
        else
            job.Fail(TransferFailure::Other, r.errorString().toStdString());
        return;
    }
}

// Clears the job's waker when the run ends, however it ends.
struct WakerScope {
    NetworkJob& job;
    ~WakerScope() { job.SetWaker({}); }
};

void Run(NetworkJob& job) {
    const NetworkSettings& net = job.Settings();
    QEventLoop loop; // first: it gives this thread its event dispatcher
    QObject context; // lives on this thread; the waker's call is delivered through it
    QNetworkAccessManager nam;
    job.SetWaker([&context, &loop] {
        QMetaObject::invokeMethod(
            &context, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    const WakerScope scope{job};
    std::optional<QSslConfiguration> tls; // made for the first https request: it loads TLS
    // Left untouched until bytes arrive: a small file's transfer touches only what it reads.
    const std::unique_ptr<char[]> buffer(new char[std::size_t(kReadBlock)]);

    QString url = QString::fromStdString(job.Address());
    bool plainHttp = job.CameOverPlainHttp() || QUrl::fromEncoded(url.toUtf8()).scheme() == "http";
    for (int hop = job.RedirectsTaken();; ++hop) {
        const QUrl target = QUrl::fromEncoded(url.toUtf8());
        QNetworkRequest request(target);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setHeader(QNetworkRequest::UserAgentHeader, "NorvPatch/1.0");
        // The bytes as the host holds them: sizes, digests and ranges are of the file itself.
        request.setRawHeader("Accept-Encoding", "identity");
        if (job.ResumeFrom())
            request.setRawHeader("Range",
                                 "bytes=" + QByteArray::number(qulonglong(job.ResumeFrom())) + "-");
        if (target.scheme() == "https") {
            if (!tls)
                tls = TlsConfiguration();
            request.setSslConfiguration(*tls);
        }
        const QNetworkProxy proxy = QtProxyFor(net.proxy, target);
        nam.setProxy(proxy);

        const std::unique_ptr<QNetworkReply> reply(nam.get(request));
        reply->setReadBufferSize(4 * kReadBlock);
        enum class Body { Undecided, Discard, Deliver } body = Body::Undecided;
        bool done = false, answered = false, tlsRejected = false, stopped = false;
        qint64 bodyBytes = 0;
        const auto status = [&] {
            return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };
        const auto stop = [&] {
            stopped = true;
            loop.quit();
        };
        // Reads what has arrived; the first bytes decide what the body is for.
        const auto take = [&] {
            while (!stopped && reply->bytesAvailable() > 0) {
                if (body == Body::Undecided) {
                    const int s = status();
                    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                    if (s >= 300 || s < 200)
                        body = Body::Discard; // a redirect's page, or an error's
                    else if (job.BeginBody(s, reply->rawHeader("Content-Range").toStdString(),
                                           length.isValid() ? length.toLongLong() : -1))
                        body = Body::Deliver;
                    else
                        return stop();
                }
                const qint64 n = reply->read(buffer.get(), kReadBlock);
                if (n <= 0)
                    break;
                if (body == Body::Deliver) {
                    bodyBytes += n;
                    if (!job.Deliver(buffer.get(), std::size_t(n)))
                        return stop();
                }
            }
        };
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &context,
                         [&] { answered = true; });
        QObject::connect(reply.get(), &QNetworkReply::sslErrors, &context,
                         [&](const QList<QSslError>&) { tlsRejected = true; });
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &context, take);
        QObject::connect(reply.get(), &QNetworkReply::finished, &context, [&] {
            done = true;
            loop.quit();
        });
        QElapsedTimer clock;
        clock.start();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &context, [&] {
            if (!answered && clock.elapsed() > net.connectTimeoutSeconds * 1000) {
                job.Fail(TransferFailure::ConnectTimeout,
                         "no answer within " + std::to_string(net.connectTimeoutSeconds) + " s");
                return stop();
            }
            if (!job.Watch())
                stop();
        });
        watch.start(200);
        while (!done && !stopped && !job.Cancelled())
            loop.exec();
        watch.stop();
        if (done)
            take(); // what arrived with the end
        QObject::disconnect(reply.get(), nullptr, &context, nullptr);
        if (!done)
            reply->abort();

        const int s = status();
        job.Reached(s, url.toStdString(), plainHttp);
        if (stopped || job.Cancelled() || job.Failed())
            return;
        if (s >= 300 && s < 400) {
            // The raw field: Qt's parsed Location header drops a reference relative to the
            // request.
            const std::optional<std::string> next =
                NextHop(job, url.toStdString(), s, reply->rawHeader("Location").toStdString(), hop);
            if (!next)
                return;
            url = QString::fromStdString(*next);
            plainHttp = plainHttp || next->rfind("http://", 0) == 0;
            continue;
        }
        if (reply->error() != QNetworkReply::NoError || s >= 400 || s == 0) {
            Classify(job, *reply, s, !proxy.user().isEmpty(), tlsRejected, bodyBytes > 0);
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && bodyBytes < length.toLongLong())
            job.Fail(TransferFailure::Other, kCutShort);
        return;
    }
}
} // namespace

} // namespace norvpatch

extern "C" __attribute__((visibility("default"))) void
norvpatch_run_network(norvpatch::NetworkJob& job) {
    norvpatch::Run(job);
}
