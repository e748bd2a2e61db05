// Text from outside written for where it goes: as XML text that any reader reads back, and on a terminal
// as visible escapes that nothing obeys.

#include "core/outsidetext.h"

#include <QXmlStreamReader>
#include <QtTest>

// XmlText() escapes markup so that any text can stand inside an element or attribute.
// XmlCharactersOnly() takes bytes that already are markup and only removes or replaces what XML
// cannot hold. TerminalText() spells control characters out instead of dropping them.
class TestOutsideText : public QObject
{
    Q_OBJECT

private slots:
    void xmlText_data();
    void xmlText();
    void xmlCharactersOnly_data();
    void xmlCharactersOnly();
    void terminalText_data();
    void terminalText();
};

void TestOutsideText::xmlText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("xml");
    // Differs from the text only in rows with characters that XML cannot carry, because those are
    // lost for good.
    QTest::addColumn<QString>("readBack");
    QTest::newRow("plain") << "Bitcoin (btc): 43012.52 USD"
                           << "Bitcoin (btc): 43012.52 USD"
                           << "Bitcoin (btc): 43012.52 USD";
    QTest::newRow("markup") << "</title><script>alert(1)</script><title>"
                            << "&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;title&gt;"
                            << "</title><script>alert(1)</script><title>";
    // An entity already in the text is escaped again, so the reader gets back the literal &amp;
    // and not a bare ampersand.
    QTest::newRow("entities and quotes") << "A&B \"q\" 'a' &amp;"
                                         << "A&amp;B &quot;q&quot; &apos;a&apos; &amp;amp;"
                                         << "A&B \"q\" 'a' &amp;";
    // The sequence ]]> may not appear in XML character data, which is why > is escaped as well as
    // <.
    QTest::newRow("end of a CDATA section") << "x]]>y"
                                            << "x]]&gt;y"
                                            << "x]]>y";
    // The literal is split because a hex escape takes in all hex digits that follow: "\x01b" would
    // be a single character. DEL and U+0085 are legal in XML 1.0 and stay.
    QTest::newRow("controls left out") << QStringLiteral("a\x01"
                                                         "b\x07"
                                                         "c\x1b[31md\x7f\u0085")
                                       << QStringLiteral("abc[31md\x7f\u0085") << QStringLiteral("abc[31md\x7f\u0085");
    // The length is given because the text would otherwise end at the nul.
    QTest::newRow("nul") << QString::fromUtf16(u"a\0b", 3) << "ab"
                         << "ab";
    // An XML reader turns a raw CR LF into LF, and raw tabs and line ends in an attribute into
    // blanks. Written as character references, they come back unchanged.
    QTest::newRow("tab and line ends come back") << "a\tb\r\nc\rd"
                                                 << "a&#9;b&#13;&#10;c&#13;d"
                                                 << "a\tb\r\nc\rd";
    QTest::newRow("non-characters left out")
        << QStringLiteral("a\uFFFEb\uFFFFc\uFFFDd") << QStringLiteral("abc\uFFFDd") << QStringLiteral("abc\uFFFDd");
    QTest::newRow("surrogate pair kept") << QStringLiteral("\U0001F680 Moon") << QStringLiteral("\U0001F680 Moon")
                                         << QStringLiteral("\U0001F680 Moon");
    // Half a surrogate pair is no character, so both halves go. They are not joined across the b
    // between them.
    QTest::newRow("lone surrogates left out") << QString::fromUtf16(u"a\xD800"
                                                                    "b\xDC00",
        4) << "ab"
                                              << "ab";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestOutsideText::xmlText()
{
    QFETCH(QString, text);
    QFETCH(QString, xml);
    QFETCH(QString, readBack);
    QCOMPARE(XmlText(text), xml);
    // Read back as an element's text and as an attribute's value.
    QXmlStreamReader reader(QStringLiteral("<t a=\"%1\">%1</t>").arg(XmlText(text)));
    QVERIFY(reader.readNextStartElement());
    // The attribute has to be read first, since readElementText() moves the reader on to the end
    // tag. One arg() call filled both places with the same escaped text.
    QCOMPARE(reader.attributes().value(QLatin1String("a")).toString(), readBack);
    QCOMPARE(reader.readElementText(), readBack);
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
}

void TestOutsideText::xmlCharactersOnly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("markup stays") << QByteArray("<text x=\"1\">a &amp; b\t\r\n</text>")
                                  << QByteArray("<text x=\"1\">a &amp; b\t\r\n</text>");
    // 18 is the full length of the bytes, needed because the nul before the c would otherwise end
    // them.
    QTest::newRow("controls left out") << QByteArray("<t>a\x01\x07\x1b[31mb\x00"
                                                     "c</t>",
        18) << QByteArray("<t>a[31mbc</t>");
    // The three sequences are U+FFFE, U+FFFF and U+FFFD. Only the last is an XML character.
    QTest::newRow("U+FFFE and U+FFFF left out") << QByteArray("a\xEF\xBF\xBE"
                                                              "b\xEF\xBF\xBF"
                                                              "c\xEF\xBF\xBD")
                                                << QByteArray("abc\xEF\xBF\xBD");
    QTest::newRow("UTF-8 kept") << QByteArray("Z\xC5\x82oty \xF0\x9F\x9A\x80")
                                << QByteArray("Z\xC5\x82oty \xF0\x9F\x9A\x80");
    // FF gives one replacement character. ED A0 80 would encode a lone surrogate, which UTF-8
    // forbids, and gives one for each of its three bytes.
    QTest::newRow("no UTF-8: replaced") << QByteArray("a\xFF"
                                                      "b\xED\xA0\x80")
                                        << QByteArray("a\xEF\xBF\xBD"
                                                      "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

void TestOutsideText::xmlCharactersOnly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, kept);
    QCOMPARE(XmlCharactersOnly(bytes), kept);
}

void TestOutsideText::terminalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keepLineBreaks");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QString::fromUtf8("Złoty \xF0\x9F\x9A\x80 (a,b;c) \"q\"") << false
                           << QString::fromUtf8("Złoty \xF0\x9F\x9A\x80 (a,b;c) \"q\"");
    // Only the escape character is rewritten. Without it the rest of the sequence is ordinary text
    // to a terminal.
    QTest::newRow("colour and cursor") << "\x1b[31mRed\x1b[0m\x1b[2J\x1b[H" << false
                                       << "\\x1b[31mRed\\x1b[0m\\x1b[2J\\x1b[H";
    QTest::newRow("one line stays one") << "two\tcolumns\r\nlines\rback" << false << "two\\tcolumns\\r\\nlines\\rback";
    QTest::newRow("bell, backspace, nul, DEL")
        << QString::fromUtf16(u"\a\b\0\x7F", 4) << false << "\\x07\\x08\\x00\\x7f";
    // U+009B alone starts a control sequence, just as ESC [ does. U+00A0 is the first character
    // after the C1 range and stays as it is.
    QTest::newRow("C1 controls") << QStringLiteral("\u009b31m\u0085\u0080\u00A0") << false
                                 << QStringLiteral("\\u009b31m\\u0085\\u0080\u00A0");
    // Backslashes are doubled so that a text spelling out \x1b cannot be mistaken for an escaped
    // control character.
    QTest::newRow("backslash") << "C:\\x1b" << false << "C:\\\\x1b";
    // CR LF and LF pass, but a carriage return alone is escaped, since it would send the cursor
    // back to overwrite the line.
    QTest::newRow("lines kept") << "<html>\r\n<h1>Bad\rGateway</h1>\n\x1b]0;title\x07" << true
                                << "<html>\r\n<h1>Bad\\rGateway</h1>\n\\x1b]0;title\\x07";
    // Nothing follows this carriage return, so it cannot belong to a CR LF pair and is escaped
    // even when line breaks are kept.
    QTest::newRow("a carriage return at the end") << "a\r" << true << "a\\r";
}

void TestOutsideText::terminalText()
{
    QFETCH(QString, text);
    QFETCH(bool, keepLineBreaks);
    QFETCH(QString, shown);
    QCOMPARE(TerminalText(text, keepLineBreaks ? TerminalLineBreaks::Kept : TerminalLineBreaks::Escaped), shown);
}

QTEST_GUILESS_MAIN(TestOutsideText)
#include "tst_outsidetext.moc"
