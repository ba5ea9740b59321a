#include "base/strtools.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_strtools : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void roundTripAllBytes();
    void encodeLengths_data();
    void encodeLengths();
    void textRoundTrip_data();
    void textRoundTrip();
};

static QString bytesText(std::initializer_list<int> codes)
{
    QString s;
    for (int c : codes)
        s.append(QChar(char16_t(c)));
    return s;
}

void tst_strtools::decode_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("decoded");
    // "0" is value 0, "z" 61, "+" 62, "/" 63; "JM" = 19,22 -> 0100 1101 0110 -> "M".
    QTest::newRow("4 signs give 3") << u"JM5k"_s << u"Man"_s;
    QTest::newRow("3 signs give 2") << u"JM5"_s << u"Ma"_s;
    QTest::newRow("2 signs give 1") << u"JM"_s << u"M"_s;
    QTest::newRow("1 sign gives none") << u"J"_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("stops at padding") << u"JM==JM5k"_s << u"M"_s;
    QTest::newRow("stops at blank") << u"JM5k JM5k"_s << u"Man"_s;
    QTest::newRow("stops at Persian letter") << u"JM5\u0627k"_s << u"Ma"_s;
    QTest::newRow("all ones") << u"////"_s << bytesText({255, 255, 255});
    QTest::newRow("all zeros") << u"0000"_s << bytesText({0, 0, 0});
    QTest::newRow("sign order") << u"+/"_s << bytesText({0xFB});
    QTest::newRow("known password") << u"KNLfR6nlRZ4"_s << u"Quillon1"_s;
    // A setting stored one byte per character that is no UTF-8 reads one character per byte.
    QTest::newRow("byte per character") << encodeRadix64("P\xE4ss\xF6rd") << u"Pässörd"_s;
    // The UTF-8 bytes of a Persian password, as the demo host has always stored them.
    QTest::newRow("persian password") << encodeRadix64("\xD8\xB1\xD9\x85\xD8\xB2") << u"رمز"_s;
}

void tst_strtools::decode()
{
    QFETCH(QString, encoded);
    QFETCH(QString, decoded);
    QCOMPARE(Decode(encoded), decoded);
}

void tst_strtools::roundTripAllBytes()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Every byte value in every position of a three-byte group.
    for (int shift = 0; shift < 3; ++shift) {
        const QByteArray bytes = all.mid(shift) + all.left(shift);
        const QString encoded = encodeRadix64(bytes);
        for (QChar c : encoded)
            QVERIFY(QByteArrayView(Radix64Alphabet).contains(char(c.unicode())));
        QCOMPARE(decodeRadix64(encoded), bytes);
        const QString text = QString::fromLatin1(bytes);
        QCOMPARE(Decode(Encode(text)), text);
    }
}

void tst_strtools::encodeLengths_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("3 give 4") << u"Man"_s << u"JM5k"_s;
    QTest::newRow("2 give 3") << u"Ma"_s << u"JM4"_s;
    QTest::newRow("1 gives 2") << u"M"_s << u"JG"_s;
    QTest::newRow("empty") << QString() << QString();
}

void tst_strtools::encodeLengths()
{
    QFETCH(QString, plain);
    QFETCH(QString, encoded);
    QCOMPARE(Encode(plain), encoded);
    QCOMPARE(Decode(encoded), plain);
}

void tst_strtools::textRoundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("ascii") << u"Quillon1"_s;
    QTest::newRow("persian") << u"رمز عبور۱۴۰۳"_s;
    QTest::newRow("latin-1 letters") << u"Pässwörd"_s;
    QTest::newRow("outside the basic plane") << u"k\U0001F511y"_s;
    QTest::newRow("leading byte-order mark") << u"\uFEFFpw"_s;
}

// What the demo host stores (the UTF-8 bytes in radix-64 signs) logs in as typed; settings
// that held one byte per character (ASCII, or bytes that are no UTF-8) read as before.
void tst_strtools::textRoundTrip()
{
    QFETCH(QString, password);
    const QString stored = Encode(password);
    QCOMPARE(stored, encodeRadix64(password.toUtf8()));
    QCOMPARE(decodeRadix64(stored), password.toUtf8());
    QCOMPARE(Decode(stored), password);
}

QTEST_APPLESS_MAIN(tst_strtools)
#include "tst_strtools.moc"
