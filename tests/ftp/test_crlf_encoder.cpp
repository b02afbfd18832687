/*
 * Checks that CrLfEncoder turns each bare LF into CR LF and passes every other byte through:
 * existing CR LF pairs, lone CRs and binary bytes. Each case is fed through one encoder in chunks
 * of 1, 2, 3 and 1000 bytes, and the pieces are joined and compared, so the encoder must carry
 * state from one call to the next.
 */
#include "ftp/CrLfEncoder.h"

#include <QTest>

using namespace ladewart;

class TestCrLfEncoder : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
};

void TestCrLfEncoder::encode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("chunk");
    const QList<std::pair<const char*, std::pair<QByteArray, QByteArray>>> cases{
        {"empty", {"", ""}},
        {"no line end", {"abc", "abc"}},
        {"LF", {"a\nb\n", "a\r\nb\r\n"}},
        {"LF first", {"\nx", "\r\nx"}},
        {"empty lines", {"\n\n", "\r\n\r\n"}},
        {"CR LF unchanged", {"a\r\nb\r\n", "a\r\nb\r\n"}},
        {"lone CR kept", {"a\rb", "a\rb"}},
        {"CR before CR LF", {"a\r\r\n", "a\r\r\n"}},
        {"mixed", {"a\nb\r\nc\rd\n", "a\r\nb\r\nc\rd\r\n"}},
        {"binary bytes pass", {QByteArray("\0\xff\x1a", 3), QByteArray("\0\xff\x1a", 3)}},
    };
    // Every chunk size splits some CR LF between two calls.
    for (const auto& [name, io] : cases) {
        for (const int chunk : {1, 2, 3, 1000})
            QTest::addRow("%s, chunks of %d", name, chunk) << io.first << io.second << chunk;
    }
}

void TestCrLfEncoder::encode()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QFETCH(int, chunk);

    CrLfEncoder encoder;
    QByteArray output;
    for (qsizetype at = 0; at < input.size(); at += chunk) {
        const qsizetype n = qMin<qsizetype>(chunk, input.size() - at);
        // Worst case doubles a chunk, every byte an LF; only the first written bytes are kept
        // below.
        QByteArray out(2 * n, '?');
        const qsizetype written = encoder.encode(input.constData() + at, n, out.data());
        // At least n: each call emits every byte it was given rather than holding one back.
        QVERIFY(written >= n && written <= 2 * n);
        output += out.left(written);
    }
    QCOMPARE(output, expected);
}

QTEST_GUILESS_MAIN(TestCrLfEncoder)
#include "test_crlf_encoder.moc"
