#include "norvpatch/ProxyRule.h"

#include <initializer_list>

namespace norvpatch {

namespace {
QString Env(const char* name) {
    return qEnvironmentVariable(name);
}

QString FirstSet(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (QString v = Env(name); !v.isEmpty())
            return v;
    return {};
}

// no_proxy as the usual tools read it: "*", or host names and domains, separated by commas.
bool Bypassed(const QString& host) {
    for (QString entry : FirstSet({"no_proxy", "NO_PROXY"}).split(',', Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry == "*")
            return true;
        if (entry.startsWith('.'))
            entry.remove(0, 1);
        const QString h = host.toLower();
        if (!entry.isEmpty() && (h == entry || h.endsWith("." + entry)))
            return true;
    }
    return false;
}

ProxyChoice FromEnvironment(const QUrl& url) {
    if (Bypassed(url.host()))
        return {};
    QString text =
        url.scheme() == "https" ? FirstSet({"https_proxy", "HTTPS_PROXY"}) : Env("http_proxy");
    if (text.isEmpty())
        text = FirstSet({"all_proxy", "ALL_PROXY"});
    if (text.isEmpty())
        return {};
    if (!text.contains("://"))
        text = "http://" + text;
    const QUrl p(text);
    return {p.scheme().toLower().startsWith("socks5") ? ProxyChoice::Kind::Socks5
                                                      : ProxyChoice::Kind::Http,
            p.host(), quint16(p.port(1080)), p.userName(QUrl::FullyDecoded),
            p.password(QUrl::FullyDecoded)};
}
} // namespace

ProxyChoice ProxyFor(const ProxySettings& settings, const QUrl& url) {
    switch (settings.mode) {
    case ProxySettings::Mode::None:
        break;
    case ProxySettings::Mode::System:
        return FromEnvironment(url);
    case ProxySettings::Mode::Manual:
        return {ProxyChoice::Kind::Http, QString::fromStdString(settings.host),
                quint16(settings.port), QString::fromStdString(settings.user),
                QString::fromStdString(settings.Password())};
    }
    return {};
}

} // namespace norvpatch
