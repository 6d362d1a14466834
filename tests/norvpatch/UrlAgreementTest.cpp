// Our URL references and base64 agree with Qt's, which the library used before it stood without
// a toolkit: each location keeps the spelling it had in logs, reports and the record of serials.
#include <QByteArray>
#include <QUrl>
#include <gtest/gtest.h>

#include "norvpatch/Base64.h"
#include "norvpatch/UrlReference.h"

namespace {

TEST(QtAgreement, ReferencesResolveAndAreSpeltAsQUrlDoes) {
    const char* bases[] = {"http://127.0.0.1:8080/feed/", "file:///tmp/a b/feed/",
                           "https://Example.ORG/x/y?q=1#f", "http://h"};
    const char* references[] = {"patches/",
                                "../m/",
                                "/abs/",
                                "http://Mirror.EXAMPLE:80/p/",
                                "//other/x",
                                "a b/",
                                "%41%7e%zz/",
                                "a%2fb%c3%bc/",
                                "ü/",
                                "?x=1",
                                "#frag",
                                "",
                                ".",
                                "..",
                                "./",
                                "../../../../x",
                                "a/./b/../c/",
                                "http://[::1]:8080/m/",
                                "http://[::1/",
                                "http://h:99999/",
                                "http://h:/x",
                                "http://h:abc/",
                                "http://h:0080/",
                                "x:y",
                                "1x:y/",
                                "C:/x/",
                                "mailto:x",
                                "http://u:p@h/x/",
                                "http://U%41:p%zz@H/",
                                "http://h o/",
                                "http://h%20o/",
                                "HTTP://H/",
                                "http://h/a[b]/",
                                "http://h/a\"b<c>/",
                                "http://h/a\\b/",
                                "http://h/a|b^c`{}/",
                                "http://h/%7Efoo/",
                                "http://h/?a b",
                                "http://h/a?b#c#d",
                                "http://h/x?a[b]#c[d]",
                                "http://_x/",
                                "http://[fe80::1%25eth0]/",
                                "file:///srv/p/"};
    for (const char* base : bases)
        for (const char* reference : references) {
            const QUrl q =
                QUrl(QString::fromUtf8(base)).resolved(QUrl(QString::fromUtf8(reference)));
            const auto ours = norvpatch::ResolveReference(base, reference);
            EXPECT_EQ(ours.value_or("(not a URL)"),
                      q.isValid() ? q.toString(QUrl::FullyEncoded).toStdString() : "(not a URL)")
                << base << " with " << reference;
        }
    for (const char* path : {"/tmp/a b/", "/x/ü/", "/x/a#b?c/", "/x/a%b/", "/x/[a]/",
                             "/x/a;b=c,d@e:f/", "/x/a\"<>\\^`{|}/"})
        EXPECT_EQ(norvpatch::FileUrlOfPath(path), QUrl::fromLocalFile(QString::fromUtf8(path))
                                                      .toString(QUrl::FullyEncoded)
                                                      .toStdString());
    for (const char* name : {"a b", "ü", "a~b-c_d.e", "a/b", "a%b", "!*'();:@&=+$,?#[]"})
        EXPECT_EQ(norvpatch::PercentEncoded(name),
                  QUrl::toPercentEncoding(QString::fromUtf8(name)).toStdString());
}

TEST(QtAgreement, Base64IsReadAsQByteArrayReadsItStrictly) {
    // Every text of up to four characters from an alphabet with the awkward ones in it.
    const std::string alphabet = "AZaz09+/=-_ \n";
    std::vector<std::string> texts{""};
    for (std::size_t n = 0; n < 4; ++n)
        for (std::size_t i = 0, end = texts.size(); i < end; ++i)
            for (const char c : alphabet)
                if (texts[i].size() == n)
                    texts.push_back(texts[i] + c);
    texts.push_back("TWFuTWE=");
    texts.push_back("TWFuTQ==");
    texts.push_back("TWFuTQ=");
    texts.push_back("TWFu=TWE");
    for (const std::string& text : texts) {
        const auto qt = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                       QByteArray::AbortOnBase64DecodingErrors);
        const auto ours = norvpatch::DecodeBase64(text);
        ASSERT_EQ(ours.has_value(), bool(qt)) << '"' << text << '"';
        if (ours) {
            EXPECT_EQ(*ours, qt.decoded.toStdString()) << '"' << text << '"';
        }
        const std::string encoded = norvpatch::EncodeBase64(text);
        EXPECT_EQ(encoded, QByteArray::fromStdString(text).toBase64().toStdString());
    }
}

} // namespace
